#pragma once
// The I/O port space. Devices claim the ports they decode; other ports read FFh and ignore writes.

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace platform {

class PortBus {
  public:
    using ReadHandler = std::function<std::uint8_t(std::uint16_t port)>;
    using WriteHandler = std::function<void(std::uint16_t port, std::uint8_t value)>;

    void onRead(std::uint16_t port, ReadHandler handler);
    void onWrite(std::uint16_t port, WriteHandler handler);

    std::uint8_t in8(std::uint16_t port) const;
    void out8(std::uint16_t port, std::uint8_t value);
    std::uint16_t in16(std::uint16_t port) const;
    void out16(std::uint16_t port, std::uint16_t value);

  private:
    std::unordered_map<std::uint16_t, ReadHandler> readers_;
    std::unordered_map<std::uint16_t, WriteHandler> writers_;
};

} // namespace platform
