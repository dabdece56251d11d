#include "platform/dos/devices.h"

#include <fstream>

namespace platform::dos {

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

void HostConsoleOutput::write(Machine&, std::span<const std::uint8_t> bytes) {
    const std::string text = converter_.convert(bytes);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

void ScreenConsoleOutput::write(Machine& machine, std::span<const std::uint8_t> bytes) {
    for (const auto b : bytes) {
        Registers r = machine.registers();
        r.setAl(b);
        machine.interrupt(0x29, r);
    }
}

std::size_t PrinterDevice::write(Machine&, std::span<const std::uint8_t> bytes) {
    if (destination_.empty()) {
        return bytes.size();
    }
    std::ofstream out(destination_, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out ? bytes.size() : 0;
}

} // namespace platform::dos
