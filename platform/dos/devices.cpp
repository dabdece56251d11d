/*
 * Sends console output either to a host stream or onto the simulated screen, and writes printer
 * output to a host file. Host output passes through a LineEndConverter, which holds back a CR
 * until it sees whether an LF follows. That way a CR LF split across two writes still becomes one
 * LF. The screen sink sends each byte through INT 29h. A printer file is opened, appended to and
 * closed again on every write.
 */
#include "platform/dos/devices.h"

#include <cerrno>

#include <unistd.h>

namespace platform::dos {

// A CR is held back until the next byte shows whether it ends a CR LF. For example, "A\r" gives
// "A", and a following "\nB" gives "\nB". "A\rB" stays "A\rB".
std::string LineEndConverter::convert(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const auto b : bytes) {
        if (pendingCr_) {
            pendingCr_ = false;
            if (b == '\n') {
                out.push_back('\n');
                continue;
            }
            out.push_back('\r');
        }
        if (b == '\r') {
            pendingCr_ = true;
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

// Gives back a CR still held at the end of output, since no LF will follow it.
std::string LineEndConverter::flush() {
    std::string out = pendingCr_ ? "\r" : "";
    pendingCr_ = false;
    return out;
}

HostConsoleOutput::~HostConsoleOutput() {
    const std::string rest = converter_.flush();
    std::fwrite(rest.data(), 1, rest.size(), out_);
    std::fflush(out_);
}

// The stream is flushed after each write, so the text reaches the host right away.
void HostConsoleOutput::write(Machine&, std::span<const std::uint8_t> bytes) {
    const std::string text = converter_.convert(bytes);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

// Each byte goes through INT 29h with a fresh copy of the machine's registers and that byte in AL.
void ScreenConsoleOutput::write(Machine& machine, std::span<const std::uint8_t> bytes) {
    for (const auto b : bytes) {
        Registers r = machine.registers();
        r.setAl(b);
        machine.interrupt(0x29, r);
    }
}

namespace {

// The drive root is the file's directory, or "." for a bare file name; an empty path leaves the
// default configuration.
DriveConfig directoryOf(const std::filesystem::path& file) {
    DriveConfig config;
    if (!file.empty()) {
        config.root = file.has_parent_path() ? file.parent_path() : ".";
    }
    return config;
}

} // namespace

PrinterFile::PrinterFile(std::filesystem::path destination)
    : destination_(std::move(destination)), directory_(directoryOf(destination_)) {}

// An empty destination drops the output and reports success. Writes are retried after EINTR and
// stop at any other error or at a zero-byte write. The result is true only when every byte was
// written and the close succeeded.
bool PrinterFile::append(std::span<const std::uint8_t> bytes) const {
    if (destination_.empty()) {
        return true;
    }
    const auto opened = directory_.open(destination_, HostOpen::Append);
    if (!std::holds_alternative<int>(opened)) {
        return false;
    }
    const int fd = std::get<int>(opened);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

// A failed append reports zero bytes written, even when some of them reached the file.
std::size_t PrinterDevice::write(Machine&, std::span<const std::uint8_t> bytes) {
    return file_.append(bytes) ? bytes.size() : 0;
}

} // namespace platform::dos
