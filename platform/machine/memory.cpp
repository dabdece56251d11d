/*
 * Maps the address space in fixed pages, each backed by bytes, by a MemoryDevice, or by nothing.
 * Unmapped pages and addresses from kEnd up read FFh and drop writes. Every access passes through
 * wrap before page picks the backing. Word and dword accessors are built from byte accessors in
 * little-endian order. Block operations use run to take the largest piece inside one page and copy
 * it whole or byte by byte to a device.
 */
#include "platform/machine/memory.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace platform {

// Every page starts mapped onto its own zeroed slice of own_.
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
    // Two byte reads, so a word that spans a page boundary is assembled from both pages; bytes 34h
    // then 12h give 1234h.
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
    // FarPtr's + keeps the segment, so the high byte of a word at 1000:FFFF comes from 1000:0000.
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

Memory::Run Memory::run(Linear a, std::uint32_t count) const {
    a = wrap(a);
    // Pages split at 1 MiB too, so a run never crosses the place where addresses wrap.
    std::uint32_t length = std::min(count, kPageSize - a % kPageSize);
    if (a >= kEnd) {
        // A run at or beyond kEnd has neither bytes nor device, so read fills it with FFh and
        // write and fill skip it.
        return {a, length, nullptr, nullptr};
    }
    length = std::min(length, kEnd - a);
    const Page& p = page(a);
    return {a, length, p.bytes != nullptr ? p.bytes + a % kPageSize : nullptr, p.device};
}

void Memory::read(Linear a, std::span<std::uint8_t> out) const {
    const auto count = static_cast<std::uint32_t>(out.size());
    // Each run is at least one byte while bytes remain, so the loop always advances.
    for (std::uint32_t done = 0; done < count;) {
        const Run r = run(a + done, count - done);
        std::uint8_t* to = out.data() + done;
        if (r.bytes != nullptr) {
            std::memcpy(to, r.bytes, r.length);
        } else if (r.device != nullptr) {
            for (std::uint32_t i = 0; i < r.length; ++i) {
                to[i] = r.device->read(r.at + i);
            }
        } else {
            std::memset(to, 0xFF, r.length);
        }
        done += r.length;
    }
}

void Memory::write(Linear a, std::span<const std::uint8_t> in) {
    const auto count = static_cast<std::uint32_t>(in.size());
    for (std::uint32_t done = 0; done < count;) {
        const Run r = run(a + done, count - done);
        const std::uint8_t* from = in.data() + done;
        if (r.bytes != nullptr) {
            std::memcpy(r.bytes, from, r.length);
        } else if (r.device != nullptr) {
            for (std::uint32_t i = 0; i < r.length; ++i) {
                r.device->write(r.at + i, from[i]);
            }
        }
        done += r.length;
    }
}

void Memory::fill(Linear a, std::uint32_t count, std::uint8_t value) {
    for (std::uint32_t done = 0; done < count;) {
        const Run r = run(a + done, count - done);
        if (r.bytes != nullptr) {
            std::memset(r.bytes, value, r.length);
        } else if (r.device != nullptr) {
            for (std::uint32_t i = 0; i < r.length; ++i) {
                r.device->write(r.at + i, value);
            }
        }
        done += r.length;
    }
}

void Memory::copy(Linear from, Linear to, std::uint32_t count) {
    // Through a buffer a page at a time; copying upwards over its own source goes from the end,
    // so every byte is read before it is overwritten.
    std::array<std::uint8_t, kPageSize> buffer;
    // The copy goes backwards only when the destination starts inside the source. Copying
    // downwards over the source is safe forwards, since each chunk is read whole before it is
    // written.
    const bool backwards = to > from && to < from + count;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(kPageSize, count - done);
        // Going backwards with count = kPageSize + 10, the first chunk covers offsets 10 onward
        // and the second covers 0 to 9.
        const std::uint32_t at = backwards ? count - done - n : done;
        const std::span<std::uint8_t> chunk(buffer.data(), n);
        read(from + at, chunk);
        write(to + at, chunk);
        done += n;
    }
}

void Memory::exchange(Linear a, Linear b, std::uint32_t count) {
    std::array<std::uint8_t, kPageSize> buffer;
    for (std::uint32_t done = 0; done < count;) {
        const Run first = run(a + done, count - done);
        // The second run is limited to the first's length, so n fits both pages and the buffer.
        const Run second = run(b + done, first.length);
        const std::uint32_t n = second.length;
        if (first.bytes != nullptr && second.bytes != nullptr) {
            // Three block copies beat a loop of byte swaps by far.
            std::memcpy(buffer.data(), first.bytes, n);
            std::memmove(first.bytes, second.bytes, n); // a page may be mapped twice
            std::memcpy(second.bytes, buffer.data(), n);
        } else {
            // If either side is a device or unmapped, bytes are swapped one by one through read8
            // and write8.
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t x = read8(a + done + i);
                write8(a + done + i, read8(b + done + i));
                write8(b + done + i, x);
            }
        }
        done += n;
    }
}

void Memory::mapStorage(std::size_t page, std::span<std::uint8_t> storage) {
    // The page keeps a pointer into storage, which must outlive the mapping. The assert checks the
    // size only in builds without NDEBUG.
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

// own_ is never touched while a page maps elsewhere, so remapping brings back the bytes the page
// held before.
void Memory::mapOwn(std::size_t page) {
    assert(page < kPageCount);
    pages_[page] = {own_.data() + page * kPageSize, nullptr};
}

} // namespace platform
