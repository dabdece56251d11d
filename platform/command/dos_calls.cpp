#include "platform/command/dos_calls.h"

#include <algorithm>

namespace platform::command {

namespace {

constexpr std::uint16_t kNameBytes = 0x80;
constexpr std::uint8_t kLineBytes = 128;

// EXEC's parameter block (function 4Bh, AL = 0).
namespace exec_block {
constexpr std::uint16_t kEnvironment = 0x00; // segment; 0: the parent's environment
constexpr std::uint16_t kTail = 0x02;        // far pointer to the command tail
constexpr std::uint16_t kFcb1 = 0x06;        // far pointers to the two file control blocks
constexpr std::uint16_t kFcb2 = 0x0A;
} // namespace exec_block

Result outcome(const Registers& r) {
    return r.carry() ? Result{0, r.ax} : Result{r.ax, 0};
}

} // namespace

DosCalls::DosCalls(dos::Process& process) : process_(process) {
    memory().write8(at(kLine) + 1, 0); // no line to recall yet
}

Registers DosCalls::call(std::uint16_t ax, const std::function<void(Registers&)>& set) {
    // From the innermost context: inside the command processor's own handlers that is the
    // handler's, whose stack lies below the frames of the call it interrupted.
    Registers r = machine().registers();
    r.ax = ax;
    if (set) {
        set(r);
    }
    machine().interrupt(0x21, r);
    return r;
}

FarPtr DosCalls::putName(std::uint16_t buffer, std::string_view name) {
    const FarPtr where = at(buffer);
    dos::writeAsciiz(memory(), where, name.substr(0, kNameBytes - 1));
    return where;
}

Registers DosCalls::callWithName(std::uint16_t ax, std::string_view name,
                                 const std::function<void(Registers&)>& set) {
    const FarPtr n = putName(kNameA, name);
    return call(ax, [&](Registers& r) {
        r.ds = n.segment;
        r.dx = n.offset;
        if (set) {
            set(r);
        }
    });
}

void DosCalls::write(std::uint16_t h, std::string_view text) {
    while (!text.empty()) {
        const std::string_view piece = text.substr(0, kBufferSize);
        for (std::size_t i = 0; i < piece.size(); ++i) {
            memory().write8(at(kBuffer) + static_cast<std::uint16_t>(i),
                            static_cast<std::uint8_t>(piece[i]));
        }
        const Registers r = call(0x4000, [&](Registers& x) {
            x.bx = h;
            x.cx = static_cast<std::uint16_t>(piece.size());
            x.ds = at(kBuffer).segment;
            x.dx = kBuffer;
        });
        if (r.carry() || r.ax < piece.size()) {
            return; // a full disk or a device that stopped: the rest is lost, as in DOS
        }
        text.remove_prefix(piece.size());
    }
}

std::optional<std::string> DosCalls::read(std::uint16_t h, std::uint16_t count) {
    const Registers r = call(0x3F00, [&](Registers& x) {
        x.bx = h;
        x.cx = std::min(count, kBufferSize);
        x.ds = at(kBuffer).segment;
        x.dx = kBuffer;
    });
    if (r.carry()) {
        return std::nullopt;
    }
    std::string data(r.ax, '\0');
    for (std::uint16_t i = 0; i < r.ax; ++i) {
        data[i] = static_cast<char>(memory().read8(at(kBuffer) + i));
    }
    return data;
}

std::string DosCalls::readLine() {
    // The line before stays in the buffer: the editing keys recall it.
    memory().write8(at(kLine), kLineBytes);
    call(0x0A00, [&](Registers& r) {
        r.ds = at(kLine).segment;
        r.dx = kLine;
    });
    const std::uint8_t length = memory().read8(at(kLine) + 1);
    std::string line(length, '\0');
    for (std::uint16_t i = 0; i < length; ++i) {
        line[i] = static_cast<char>(memory().read8(at(kLine) + static_cast<std::uint16_t>(2 + i)));
    }
    return line;
}

std::uint8_t DosCalls::readKey() {
    return call(0x0800).al();
}

Result DosCalls::open(std::string_view name, std::uint8_t mode) {
    return outcome(callWithName(static_cast<std::uint16_t>(0x3D00 | mode), name));
}

Result DosCalls::create(std::string_view name, std::uint16_t attributes) {
    return outcome(callWithName(0x3C00, name, [&](Registers& r) { r.cx = attributes; }));
}

void DosCalls::close(std::uint16_t h) {
    call(0x3E00, [&](Registers& r) { r.bx = h; });
}

Result DosCalls::seek(std::uint16_t h, std::uint8_t origin, std::int32_t offset,
                      std::uint32_t* position) {
    const auto o = static_cast<std::uint32_t>(offset);
    const Registers r = call(static_cast<std::uint16_t>(0x4200 | origin), [&](Registers& x) {
        x.bx = h;
        x.cx = static_cast<std::uint16_t>(o >> 16);
        x.dx = static_cast<std::uint16_t>(o & 0xFFFF);
    });
    if (position != nullptr && !r.carry()) {
        *position = (std::uint32_t{r.dx} << 16) | r.ax;
    }
    return outcome(r);
}

Result DosCalls::duplicate(std::uint16_t h) {
    return outcome(call(0x4500, [&](Registers& r) { r.bx = h; }));
}

Result DosCalls::forceDuplicate(std::uint16_t h, std::uint16_t onto) {
    return outcome(call(0x4600, [&](Registers& r) {
        r.bx = h;
        r.cx = onto;
    }));
}

Result DosCalls::deviceInformation(std::uint16_t h) {
    const Registers r = call(0x4400, [&](Registers& x) { x.bx = h; });
    return r.carry() ? Result{0, r.ax} : Result{r.dx, 0};
}

Result DosCalls::fileTime(std::uint16_t h, std::uint16_t* time, std::uint16_t* date) {
    const Registers r = call(0x5700, [&](Registers& x) { x.bx = h; });
    if (!r.carry()) {
        *time = r.cx;
        *date = r.dx;
    }
    return outcome(r);
}

Result DosCalls::setFileTime(std::uint16_t h, std::uint16_t time, std::uint16_t date) {
    return outcome(call(0x5701, [&](Registers& r) {
        r.bx = h;
        r.cx = time;
        r.dx = date;
    }));
}

Result DosCalls::remove(std::string_view name) {
    return outcome(callWithName(0x4100, name));
}

Result DosCalls::rename(std::string_view from, std::string_view to) {
    const FarPtr a = putName(kNameA, from);
    const FarPtr b = putName(kNameB, to);
    return outcome(call(0x5600, [&](Registers& r) {
        r.ds = a.segment;
        r.dx = a.offset;
        r.es = b.segment;
        r.di = b.offset;
    }));
}

Result DosCalls::attributes(std::string_view name) {
    const Registers r = callWithName(0x4300, name);
    return r.carry() ? Result{0, r.ax} : Result{r.cx, 0};
}

Result DosCalls::setAttributes(std::string_view name, std::uint16_t attributes) {
    return outcome(callWithName(0x4301, name, [&](Registers& r) { r.cx = attributes; }));
}

Result DosCalls::makeDirectory(std::string_view name) {
    return outcome(callWithName(0x3900, name));
}

Result DosCalls::removeDirectory(std::string_view name) {
    return outcome(callWithName(0x3A00, name));
}

Result DosCalls::changeDirectory(std::string_view name) {
    return outcome(callWithName(0x3B00, name));
}

std::optional<std::string> DosCalls::currentDirectory(std::uint8_t drive) {
    const Registers r = call(0x4700, [&](Registers& x) {
        x.setDl(drive);
        x.ds = at(kNameB).segment;
        x.si = kNameB;
    });
    if (r.carry()) {
        return std::nullopt;
    }
    return dos::readAsciiz(memory(), at(kNameB), 64);
}

std::optional<std::string> DosCalls::trueName(std::string_view name) {
    const FarPtr n = putName(kNameA, name);
    const Registers r = call(0x6000, [&](Registers& x) {
        x.ds = n.segment;
        x.si = n.offset;
        x.es = at(kNameB).segment;
        x.di = kNameB;
    });
    if (r.carry()) {
        return std::nullopt;
    }
    return dos::readAsciiz(memory(), at(kNameB));
}

std::vector<Found> DosCalls::find(std::string_view pattern, std::uint8_t attributes,
                                  Result* outcomeOut) {
    std::vector<Found> found;
    // EXEC leaves the DTA at the PSP: set it every time.
    call(0x1A00, [&](Registers& x) {
        x.ds = at(kDta).segment;
        x.dx = kDta;
    });
    Registers r = callWithName(0x4E00, pattern, [&](Registers& x) { x.cx = attributes; });
    if (outcomeOut != nullptr) {
        *outcomeOut = outcome(r);
    }
    while (!r.carry()) {
        dos::FindData data(memory(), at(kDta));
        found.push_back(
            {data.name(), data.attributes(), data.time(), data.date(), data.fileSize()});
        r = call(0x4F00);
    }
    return found;
}

std::uint8_t DosCalls::currentDrive() {
    return call(0x1900).al();
}

void DosCalls::selectDrive(std::uint8_t drive) {
    call(0x0E00, [&](Registers& r) { r.setDl(drive); });
}

std::optional<std::uint64_t> DosCalls::freeBytes(std::uint8_t drive) {
    const Registers r = call(0x3600, [&](Registers& x) { x.setDl(drive); });
    if (r.ax == 0xFFFF) {
        return std::nullopt;
    }
    return std::uint64_t{r.ax} * r.bx * r.cx;
}

Result DosCalls::exec(std::string_view program, std::string_view tail) {
    Memory& m = memory();
    const FarPtr name = putName(kNameA, program);
    const std::string text(tail.substr(0, 126));
    m.write8(at(kTail), static_cast<std::uint8_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        m.write8(at(kTail) + static_cast<std::uint16_t>(1 + i), static_cast<std::uint8_t>(text[i]));
    }
    m.write8(at(kTail) + static_cast<std::uint16_t>(1 + text.size()), '\r');
    // The two file control blocks from the first two parameters, as DOS programs expect them.
    FarPtr cursor = at(kTail) + 1;
    for (const std::uint16_t fcb : {kFcb1, kFcb2}) {
        const Registers r = call(0x2901, [&](Registers& x) {
            x.ds = cursor.segment;
            x.si = cursor.offset;
            x.es = at(fcb).segment;
            x.di = fcb;
        });
        cursor = FarPtr{r.ds, r.si};
    }
    const FarPtr block = at(kExecBlock);
    m.write16(block + exec_block::kEnvironment, 0); // the command processor's own environment
    m.writeFar(block + exec_block::kTail, at(kTail));
    m.writeFar(block + exec_block::kFcb1, at(kFcb1));
    m.writeFar(block + exec_block::kFcb2, at(kFcb2));
    return outcome(call(0x4B00, [&](Registers& r) {
        r.ds = name.segment;
        r.dx = name.offset;
        r.es = block.segment;
        r.bx = block.offset;
    }));
}

std::uint16_t DosCalls::returnCode() {
    return call(0x4D00).ax;
}

} // namespace platform::command
