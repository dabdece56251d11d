#pragma once
// Named fields at fixed offsets of a structure in the machine's memory, and a view that reads and
// writes them. Every structure that programs and the services share in memory (the BIOS data
// area, DOS's PSPs, MCBs and lists, a program's own data) is laid out once as a table of fields.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/machine/memory.h"

namespace platform {

// A field of T at a fixed offset from the structure's start. T is std::uint8_t, std::uint16_t,
// std::uint32_t or FarPtr (a 32-bit segment:offset pointer, offset first).
template <typename T>
struct Field {
    std::uint16_t offset;
};

// `count` consecutive fields of T.
template <typename T, std::uint16_t count>
struct FieldArray {
    std::uint16_t offset;

    static constexpr std::uint16_t size() { return count; }
    static constexpr std::uint16_t bytes() { return static_cast<std::uint16_t>(count * width()); }
    static constexpr std::uint16_t width() {
        if constexpr (std::is_same_v<T, FarPtr>) {
            return 4;
        } else {
            return sizeof(T);
        }
    }
    constexpr Field<T> operator[](std::uint16_t i) const {
        return {static_cast<std::uint16_t>(offset + i * width())};
    }
};

// A run of `length` bytes (a string, a buffer, a nested structure).
struct Bytes {
    std::uint16_t offset;
    std::uint16_t length;
};

// A structure at a fixed address, read only: for code that may only look.
class ReadOnlyView {
  public:
    ReadOnlyView(const Memory& memory, FarPtr base) : memory_(&memory), base_(base) {}

    FarPtr base() const { return base_; }
    FarPtr at(std::uint16_t offset) const { return base_ + offset; }
    template <typename T>
    FarPtr at(Field<T> f) const {
        return base_ + f.offset;
    }
    FarPtr at(Bytes b) const { return base_ + b.offset; }

    std::uint8_t get(Field<std::uint8_t> f) const { return memory_->read8(at(f)); }
    std::uint16_t get(Field<std::uint16_t> f) const { return memory_->read16(at(f)); }
    std::uint32_t get(Field<std::uint32_t> f) const { return memory_->read32(at(f)); }
    FarPtr get(Field<FarPtr> f) const { return memory_->readFar(at(f)); }
    bool flag(Field<std::uint8_t> f) const { return get(f) != 0; }
    // Whether any of `mask`'s bits is set in a flags field.
    template <typename T>
    bool anySet(Field<T> f, std::type_identity_t<T> mask) const {
        return (get(f) & mask) != 0;
    }

    // Text filling a fixed-width field, up to the first zero byte.
    std::string text(Bytes b) const;
    // A string of at most `b.length - 1` characters after a length byte.
    std::string counted(Bytes b) const;
    // A zero-terminated string of at most `b.length - 1` characters.
    std::string asciiz(Bytes b) const;

  private:
    const Memory* memory_;
    FarPtr base_;
};

// A structure at a fixed address, read and written.
class View : public ReadOnlyView {
  public:
    View(Memory& memory, FarPtr base) : ReadOnlyView(memory, base), memory_(&memory) {}

    Memory& memory() const { return *memory_; }

    void set(Field<std::uint8_t> f, std::uint8_t v) { memory_->write8(at(f), v); }
    void set(Field<std::uint16_t> f, std::uint16_t v) { memory_->write16(at(f), v); }
    void set(Field<std::uint32_t> f, std::uint32_t v) { memory_->write32(at(f), v); }
    void set(Field<FarPtr> f, FarPtr v) { memory_->writeFar(at(f), v); }
    void setFlag(Field<std::uint8_t> f, bool on) { set(f, on ? 1 : 0); }
    template <typename T>
    void setBits(Field<T> f, std::type_identity_t<T> mask, bool on) {
        const T v = get(f);
        set(f, static_cast<T>(on ? (v | mask) : (v & ~mask)));
    }

    // Writes `s` cut to the field's width and pads it with `pad`.
    void setText(Bytes b, std::string_view s, std::uint8_t pad = 0);
    void setCounted(Bytes b, std::string_view s);
    void setAsciiz(Bytes b, std::string_view s);

  private:
    Memory* memory_;
};

// Strings in memory as the program keeps them: a length byte and the characters.
std::string readCounted(const Memory& memory, FarPtr at);
void writeCounted(Memory& memory, FarPtr at, std::string_view s);

} // namespace platform
