#include "platform/machine/memory.h"

#include <cassert>

namespace platform {

Memory::Memory() : own_(kPageCount * kPageSize, 0) {
    for (std::size_t i = 0; i < kPageCount; ++i) {
        mapOwn(i);
    }
}

std::uint8_t Memory::read8(Linear a) const {
    a = wrap(a);
    if (a >= kEnd) {
        return 0xFF;
    }
    const Page& p = page(a);
    if (p.bytes != nullptr) {
        return p.bytes[a % kPageSize];
    }
    if (p.device != nullptr) {
        return p.device->read(a);
    }
    return 0xFF;
}

void Memory::write8(Linear a, std::uint8_t v) {
    a = wrap(a);
    if (a >= kEnd) {
        return;
    }
    const Page& p = page(a);
    if (p.bytes != nullptr) {
        p.bytes[a % kPageSize] = v;
    } else if (p.device != nullptr) {
        p.device->write(a, v);
    }
}

std::uint16_t Memory::read16(Linear a) const {
    return static_cast<std::uint16_t>(read8(a) | (read8(a + 1) << 8));
}

void Memory::write16(Linear a, std::uint16_t v) {
    write8(a, static_cast<std::uint8_t>(v & 0xFF));
    write8(a + 1, static_cast<std::uint8_t>(v >> 8));
}

std::uint32_t Memory::read32(Linear a) const {
    return read16(a) | (std::uint32_t{read16(a + 2)} << 16);
}

void Memory::write32(Linear a, std::uint32_t v) {
    write16(a, static_cast<std::uint16_t>(v & 0xFFFF));
    write16(a + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint16_t Memory::read16(FarPtr p) const {
    return static_cast<std::uint16_t>(read8(p) | (read8(p + 1) << 8));
}

void Memory::write16(FarPtr p, std::uint16_t v) {
    write8(p, static_cast<std::uint8_t>(v & 0xFF));
    write8(p + 1, static_cast<std::uint8_t>(v >> 8));
}

std::uint32_t Memory::read32(FarPtr p) const {
    return read16(p) | (std::uint32_t{read16(p + 2)} << 16);
}

void Memory::write32(FarPtr p, std::uint32_t v) {
    write16(p, static_cast<std::uint16_t>(v & 0xFFFF));
    write16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

void Memory::read(Linear a, std::span<std::uint8_t> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = read8(a + static_cast<Linear>(i));
    }
}

void Memory::write(Linear a, std::span<const std::uint8_t> in) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        write8(a + static_cast<Linear>(i), in[i]);
    }
}

void Memory::fill(Linear a, std::uint32_t count, std::uint8_t value) {
    for (std::uint32_t i = 0; i < count; ++i) {
        write8(a + i, value);
    }
}

void Memory::copy(Linear from, Linear to, std::uint32_t count) {
    if (to > from && to < from + count) {
        for (std::uint32_t i = count; i-- > 0;) {
            write8(to + i, read8(from + i));
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            write8(to + i, read8(from + i));
        }
    }
}

void Memory::mapStorage(std::size_t page, std::span<std::uint8_t> storage) {
    assert(page < kPageCount && storage.size() == kPageSize);
    pages_[page] = {storage.data(), nullptr};
}

void Memory::mapDevice(std::size_t page, MemoryDevice& device) {
    assert(page < kPageCount);
    pages_[page] = {nullptr, &device};
}

void Memory::unmap(std::size_t page) {
    assert(page < kPageCount);
    pages_[page] = {};
}

void Memory::mapOwn(std::size_t page) {
    assert(page < kPageCount);
    pages_[page] = {own_.data() + page * kPageSize, nullptr};
}

} // namespace platform
