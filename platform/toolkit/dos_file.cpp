#include "platform/toolkit/dos_file.h"

#include <algorithm>
#include <utility>

#include "platform/dos_interface/errors.h"
#include "platform/toolkit/types.h"

namespace platform::toolkit {

namespace {
constexpr std::uint8_t kDosInterrupt = 0x21;
constexpr std::size_t kLongestPath = 127; // DOS names are ASCIIZ strings of up to 128 bytes
} // namespace

DosFile::DosFile(Machine& machine, Heap& heap, std::string_view name, Access access)
    : machine_(machine), transfer_(heap, kTransferBytes) {
    if (!transfer_.valid()) {
        status_ = status::kNoMemory;
        return;
    }
    const FarPtr buffer = transfer_.address();
    const std::size_t length = std::min(name.size(), kLongestPath);
    for (std::size_t i = 0; i < length; ++i) {
        machine_.memory().write8(buffer + static_cast<std::uint16_t>(i),
                                 static_cast<std::uint8_t>(name[i]));
    }
    machine_.memory().write8(buffer + static_cast<std::uint16_t>(length), 0);

    Registers r = machine_.registers();
    if (access == Access::Read) {
        r.ax = 0x3D00; // open, read only
    } else if (access == Access::CreateNew) {
        r.setAh(0x5B); // create a new file
        r.cx = 0;
    } else {
        r.setAh(0x3C); // create or truncate
        r.cx = 0;      // normal attributes
    }
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    if (!call(r)) {
        return;
    }
    handle_ = r.ax;
    open_ = true;
    if (access != Access::Device && isDevice()) {
        close();
        status_ = dos::code(dos::DosError::AccessDenied);
    }
}

bool DosFile::isDevice() {
    Registers r = machine_.registers();
    r.ax = 0x4400; // device information
    r.bx = handle_;
    constexpr std::uint16_t kCharacterDevice = 0x80;
    return call(r) && (r.dx & kCharacterDevice) != 0;
}

DosFile::DosFile(DosFile&& other) noexcept
    : machine_(other.machine_), transfer_(std::move(other.transfer_)), handle_(other.handle_),
      open_(std::exchange(other.open_, false)), status_(other.status_) {}

bool DosFile::call(Registers& r) {
    machine_.interrupt(kDosInterrupt, r);
    if (r.carry()) {
        if (status_ == 0) {
            status_ = r.ax;
        }
        return false;
    }
    return true;
}

std::optional<std::uint16_t> DosFile::read(FarPtr to, std::uint16_t count) {
    if (!open_) {
        return std::nullopt;
    }
    Registers r = machine_.registers();
    r.setAh(0x3F);
    r.bx = handle_;
    r.cx = count;
    r.ds = to.segment;
    r.dx = to.offset;
    if (!call(r)) {
        return std::nullopt;
    }
    return r.ax;
}

std::string DosFile::read() {
    const auto got = read(transfer_.address(), kTransferBytes);
    std::string bytes;
    if (got) {
        bytes.resize(*got);
        for (std::uint16_t i = 0; i < *got; ++i) {
            bytes[i] = static_cast<char>(machine_.memory().read8(transfer_.address() + i));
        }
    }
    return bytes;
}

bool DosFile::write(std::string_view bytes) {
    if (!open_) {
        return false;
    }
    while (!bytes.empty()) {
        const auto piece =
            static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), kTransferBytes));
        for (std::uint16_t i = 0; i < piece; ++i) {
            machine_.memory().write8(transfer_.address() + i, static_cast<std::uint8_t>(bytes[i]));
        }
        Registers r = machine_.registers();
        r.setAh(0x40);
        r.bx = handle_;
        r.cx = piece;
        r.ds = transfer_.address().segment;
        r.dx = transfer_.address().offset;
        if (!call(r) || r.ax != piece) {
            return false;
        }
        bytes.remove_prefix(piece);
    }
    return true;
}

std::optional<std::uint32_t> DosFile::seek(std::uint8_t origin, std::int32_t offset) {
    if (!open_) {
        return std::nullopt;
    }
    Registers r = machine_.registers();
    r.setAh(0x42);
    r.setAl(origin);
    r.bx = handle_;
    r.cx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16);
    r.dx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) & 0xFFFF);
    if (!call(r)) {
        return std::nullopt;
    }
    return (static_cast<std::uint32_t>(r.dx) << 16) | r.ax;
}

std::optional<std::uint32_t> DosFile::size() {
    const auto here = seek(1, 0);
    const auto end = seek(2, 0);
    if (!here || !end || !seek(0, static_cast<std::int32_t>(*here))) {
        return std::nullopt;
    }
    return end;
}

void DosFile::close() {
    if (!open_) {
        return;
    }
    open_ = false;
    Registers r = machine_.registers();
    r.setAh(0x3E);
    r.bx = handle_;
    call(r);
}

} // namespace platform::toolkit
