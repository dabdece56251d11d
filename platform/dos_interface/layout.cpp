/*
 * Lays out and reads a program segment prefix and several DOS strings in emulated memory. Psp
 * reaches its handle table through the far pointer stored inside it, bounded by the stored handle
 * count. initialise writes a fresh PSP field by field. The free functions read and write command
 * tails, ASCIIZ names and environment blocks.
 */
#include "platform/dos_interface/layout.h"

#include <algorithm>

namespace platform::dos {

// An index at or beyond the stored handle count reads as kFreeHandle and touches no memory.
std::uint8_t Psp::handle(std::uint16_t h) const {
    if (h >= handleCount()) {
        return kFreeHandle;
    }
    return memory().read8(handleTable() + h);
}

// Out-of-range handles are silently ignored.
void Psp::setHandle(std::uint16_t h, std::uint8_t file) {
    if (h < handleCount()) {
        memory().write8(handleTable() + h, file);
    }
}

std::string Psp::commandTail() const {
    return readCommandTail(memory(), at(psp_field::commandTail));
}

void Psp::setCommandTail(std::string_view tail) {
    // Capped at 126 so the length byte, the text and the CR fit the 128-byte field: a
    // 200-character tail stores length 126, with the CR at offset 0xFF.
    const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(tail.size(), 126));
    const FarPtr at = this->at(psp_field::commandTail);
    memory().write8(at, length);
    for (std::uint16_t i = 0; i < length; ++i) {
        memory().write8(at + static_cast<std::uint16_t>(1 + i), static_cast<std::uint8_t>(tail[i]));
    }
    memory().write8(at + static_cast<std::uint16_t>(1 + length), '\r');
}

void Psp::initialise(std::uint16_t top, std::uint16_t parentPsp, std::uint16_t env,
                     std::uint16_t version) {
    namespace f = psp_field;
    // Zeroing all 256 bytes first leaves every field not set below at zero.
    memory().fill(base().linear(), kSize, 0);
    set(f::exitCall, 0x20CD); // CD 20: INT 20h
    set(f::topOfMemory, top);
    set(f::dispatcherCall, 0x9A); // CALL FAR to the DOS dispatcher, as CP/M programs expect
    set(f::parent, parentPsp);
    // All 20 entries start free, and the table pointer set below points back into this PSP at
    // 0x18.
    for (std::uint16_t h = 0; h < kHandles; ++h) {
        set(f::handleTable[h], kFreeHandle);
    }
    set(f::environment, env);
    set(f::handleCount, kHandles);
    set(f::handleTablePointer, at(f::handleTable[0]));
    set(f::previousPsp, FarPtr{0xFFFF, 0xFFFF});
    set(f::dosVersion, version);
    constexpr std::uint8_t kDosCallCode[] = {0xCD, 0x21, 0xCB}; // INT 21h; RETF
    for (std::uint16_t i = 0; i < f::dosCall.length; ++i) {
        memory().write8(at(f::dosCall) + i, kDosCallCode[i]);
    }
    // The FCB names are written as empty text with a space as the fill byte.
    setText(f::fcb1Name, "", ' ');
    setText(f::fcb2Name, "", ' ');
    // Writes length 0 and a CR at offset 0x81.
    setCommandTail("");
}

std::string readCommandTail(const Memory& memory, FarPtr tail) {
    std::string text;
    if (tail.isNull()) {
        return text;
    }
    // The stored length is capped at 126; a CR met earlier ends the text sooner.
    const std::uint8_t length = std::min<std::uint8_t>(memory.read8(tail), 126);
    for (std::uint16_t i = 0; i < length; ++i) {
        const auto c = static_cast<char>(memory.read8(tail + static_cast<std::uint16_t>(1 + i)));
        if (c == '\r') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// Stops at a zero byte or after max bytes, so a name without a terminator gives max characters.
std::string readAsciiz(const Memory& memory, FarPtr at, std::size_t max) {
    std::string s;
    for (std::size_t i = 0; i < max; ++i) {
        const auto c = memory.read8(at + static_cast<std::uint16_t>(i));
        if (c == 0) {
            break;
        }
        s.push_back(static_cast<char>(c));
    }
    return s;
}

// The zero after the text is written too, so s.size() + 1 bytes change, with no bound on length.
void writeAsciiz(Memory& memory, FarPtr at, std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        memory.write8(at + static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(s[i]));
    }
    memory.write8(at + static_cast<std::uint16_t>(s.size()), 0);
}

std::string environmentStrings(const Memory& memory, std::uint16_t segment) {
    // An environment block is at most 32 KiB.
    std::string block;
    const FarPtr base{segment, 0};
    for (std::uint16_t i = 0; i < 0x8000; ++i) {
        const auto c = memory.read8(base + i);
        // A zero ends the block only when it starts the block or follows another zero: "A=1\0\0"
        // gives "A=1\0", and a block starting with zero gives an empty string.
        if (c == 0 && (block.empty() || block.back() == '\0')) {
            break;
        }
        block.push_back(static_cast<char>(c));
    }
    return block; // "NAME=value\0NAME=value\0", without the final empty string
}

// The lookup is case-sensitive and the first match wins. "PATH" matches "PATH=C:\DOS" and gives
// "C:\DOS", but not "PATHX=1", because entry[4] must be '='. A missing name and an empty value
// both give "".
std::string environmentVariable(const Memory& memory, std::uint16_t segment,
                                std::string_view name) {
    const std::string block = environmentStrings(memory, segment);
    std::size_t start = 0;
    while (start < block.size()) {
        const std::size_t end = block.find('\0', start);
        const std::string_view entry(block.data() + start,
                                     (end == std::string::npos ? block.size() : end) - start);
        if (entry.size() > name.size() && entry[name.size()] == '=' &&
            entry.substr(0, name.size()) == name) {
            return std::string(entry.substr(name.size() + 1));
        }
        // Reached only when the block hit the 0x8000-byte limit before its last entry's zero.
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

} // namespace platform::dos
