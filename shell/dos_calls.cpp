/*
 * Wraps a few INT 21h calls, passing strings through the scratch buffer at scratch_. Each call
 * overwrites that buffer, so a name or text there is valid only until the next call.
 */
#include "shell/dos_calls.h"

#include <algorithm>
#include <string>

namespace shell {

namespace {
constexpr std::uint8_t kDosInterrupt = 0x21;
constexpr std::uint16_t kDirectory = 0x10;
constexpr std::uint16_t kVolumeLabel = 0x08;
constexpr std::uint16_t kStandardOutput = 1;
} // namespace

platform::FarPtr DosCalls::putString(std::string_view text) {
    // Text is cut to kScratchBytes - 1 so the terminating zero fits.
    const std::size_t length = std::min<std::size_t>(text.size(), kScratchBytes - 1);
    auto& memory = machine_.memory();
    for (std::size_t i = 0; i < length; ++i) {
        memory.write8(scratch_ + static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(text[i]));
    }
    memory.write8(scratch_ + static_cast<std::uint16_t>(length), 0);
    return scratch_;
}

std::optional<std::uint16_t> DosCalls::attributes(std::string_view name) {
    const platform::FarPtr at = putString(name);
    platform::Registers r = machine_.registers();
    r.ax = 0x4300;
    r.ds = at.segment;
    r.dx = at.offset;
    machine_.interrupt(kDosInterrupt, r);
    // Carry set means the call failed, for example because the name does not exist; otherwise CX
    // holds the attributes.
    if (r.carry()) {
        return std::nullopt;
    }
    return r.cx;
}

bool DosCalls::fileExists(std::string_view name) {
    const auto attributes = this->attributes(name);
    // A name whose attributes include the directory or volume-label bits is not counted as a file.
    return attributes && (*attributes & (kDirectory | kVolumeLabel)) == 0;
}

void DosCalls::writeLine(std::string_view text) {
    // Long lines go out in pieces that fit the buffer.
    std::string line(text);
    line += "\r\n";
    std::string_view rest = line;
    while (!rest.empty()) {
        // No terminating zero is needed here, so each piece can fill the whole buffer. A text of
        // exactly 2 * kScratchBytes characters takes three writes, the last carrying only CR LF.
        // The result of each write is not checked.
        const std::string_view piece = rest.substr(0, kScratchBytes);
        auto& memory = machine_.memory();
        for (std::size_t i = 0; i < piece.size(); ++i) {
            memory.write8(scratch_ + static_cast<std::uint16_t>(i),
                          static_cast<std::uint8_t>(piece[i]));
        }
        platform::Registers r = machine_.registers();
        r.setAh(0x40);
        r.bx = kStandardOutput;
        r.cx = static_cast<std::uint16_t>(piece.size());
        r.ds = scratch_.segment;
        r.dx = scratch_.offset;
        machine_.interrupt(kDosInterrupt, r);
        rest.remove_prefix(piece.size());
    }
}

void DosCalls::exit(std::uint8_t code) {
    platform::Registers r = machine_.registers();
    r.setAh(0x4C);
    r.setAl(code);
    machine_.interrupt(kDosInterrupt, r);
    // DOS function 4Ch should not return; if it does, the machine is stopped with a fault.
    machine_.fault("the end of the program returned");
}

} // namespace shell
