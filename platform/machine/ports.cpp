/*
 * Routes port reads and writes to per-port handlers kept in two maps, one per direction.
 * Registering a port again replaces its handler, an unclaimed port reads FFh and drops writes, and
 * word accesses are split into two byte accesses.
 */
#include "platform/machine/ports.h"

#include <utility>

namespace platform {

void PortBus::onRead(std::uint16_t port, ReadHandler handler) {
    readers_[port] = std::move(handler);
}

void PortBus::onWrite(std::uint16_t port, WriteHandler handler) {
    writers_[port] = std::move(handler);
}

std::uint8_t PortBus::in8(std::uint16_t port) const {
    auto it = readers_.find(port);
    return it == readers_.end() ? 0xFF : it->second(port);
}

void PortBus::out8(std::uint16_t port, std::uint8_t value) {
    if (auto it = writers_.find(port); it != writers_.end()) {
        it->second(port, value);
    }
}

// Low byte from `port`, high byte from `port + 1`; the cast makes FFFFh + 1 wrap to port 0.
std::uint16_t PortBus::in16(std::uint16_t port) const {
    return static_cast<std::uint16_t>(in8(port) | (in8(static_cast<std::uint16_t>(port + 1)) << 8));
}

void PortBus::out16(std::uint16_t port, std::uint16_t value) {
    out8(port, static_cast<std::uint8_t>(value & 0xFF));
    out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

} // namespace platform
