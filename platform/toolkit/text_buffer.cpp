/*
 * Holds text as a gap buffer in machine memory: bytes before the gap start at base_, bytes after
 * it end at capacity_, and positions are counted as if the gap were not there. insert and erase
 * first move the gap to the edit position, so nearby edits copy little. They then keep starts_, a
 * sorted list of line start positions, up to date without scanning the text again. clear, adopt
 * and rebuildLines reset starts_ to a single 0 before filling it.
 */
#include "platform/toolkit/text_buffer.h"

#include <algorithm>
#include <span>

namespace platform::toolkit {

namespace {
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
} // namespace

TextBuffer::TextBuffer(Memory& memory, Linear base, std::uint32_t capacity)
    : memory_(memory), base_(base), capacity_(capacity), gapEnd_(capacity) {}

std::uint8_t TextBuffer::at(Pos pos) const {
    // Positions at or past the end read as 0.
    return pos < size() ? memory_.read8(address(pos)) : 0;
}

std::string TextBuffer::text(Pos from, std::uint32_t count) const {
    from = std::min(from, size());
    count = std::min(count, size() - from);
    std::string out(count, '\0');
    auto bytes = std::as_writable_bytes(std::span<char>(out));
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    // The part before the gap, then the part after it.
    const std::uint32_t before = from < gapStart_ ? std::min(count, gapStart_ - from) : 0;
    if (before > 0) {
        memory_.read(base_ + from, std::span<std::uint8_t>(data, before));
    }
    if (count > before) {
        memory_.read(address(from + before),
                     std::span<std::uint8_t>(data + before, count - before));
    }
    return out;
}

void TextBuffer::moveGap(Pos to) {
    if (to < gapStart_) {
        const std::uint32_t n = gapStart_ - to;
        // Moving left: the n bytes just before gapStart_ are copied to just before gapEnd_, so
        // they end up after the gap.
        memory_.copy(base_ + to, base_ + gapEnd_ - n, n);
        gapStart_ -= n;
        gapEnd_ -= n;
    } else if (to > gapStart_) {
        const std::uint32_t n = to - gapStart_;
        // Moving right: the n bytes just after the gap are copied down to gapStart_.
        memory_.copy(base_ + gapEnd_, base_ + gapStart_, n);
        gapStart_ += n;
        gapEnd_ += n;
    }
}

bool TextBuffer::insert(Pos pos, std::string_view bytes) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    // Fails without changing anything when the bytes do not fit in the room left or pos is past
    // the end.
    if (n > room() || pos > size()) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    moveGap(pos);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    memory_.write(base_ + gapStart_, std::span<const std::uint8_t>(data, n));
    gapStart_ += n;

    // Lines after the insertion move on; every LF inserted starts a new line.
    auto first = std::upper_bound(starts_.begin(), starts_.end(), pos);
    for (auto it = first; it != starts_.end(); ++it) {
        *it += n;
    }
    std::vector<Pos> added;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (data[i] == kLineFeed) {
            // Example: inserting "a\nb" at 10 adds a start at 12, just past the LF. The new starts
            // lie between pos and pos + n, and the later ones were moved past that, so the list
            // stays sorted.
            added.push_back(pos + i + 1);
        }
    }
    starts_.insert(first, added.begin(), added.end());
    return true;
}

std::string TextBuffer::erase(Pos pos, std::uint32_t count) {
    pos = std::min(pos, size());
    count = std::min(count, size() - pos);
    // The erased bytes are read before the gap grows over them, and are handed back to the caller.
    std::string removed = text(pos, count);
    if (count == 0) {
        return removed;
    }
    moveGap(pos);
    // Widening the gap over the bytes after it removes them without copying.
    gapEnd_ += count;

    // Lines that started inside the erased bytes are gone; the later ones move back.
    auto first = std::upper_bound(starts_.begin(), starts_.end(), pos);
    // Starts in (pos, pos + count] followed an erased LF and are dropped: erasing 3 bytes at 10
    // removes starts 11 to 13 and moves 14 to 11.
    auto last = std::upper_bound(first, starts_.end(), pos + count);
    for (auto it = last; it != starts_.end(); ++it) {
        *it -= count;
    }
    starts_.erase(first, last);
    return removed;
}

void TextBuffer::clear() {
    gapStart_ = 0;
    gapEnd_ = capacity_;
    starts_.assign(1, 0);
}

void TextBuffer::adopt(std::uint32_t count) {
    // Takes the first count bytes already at base_ as the text, puts the gap after them, and finds
    // their lines.
    count = std::min(count, capacity_);
    gapStart_ = count;
    gapEnd_ = capacity_;
    rebuildLines();
}

std::array<TextBuffer::Run, 2> TextBuffer::runs() const {
    return {Run{base_, gapStart_}, Run{base_ + gapEnd_, capacity_ - gapEnd_}};
}

void TextBuffer::rebuildLines() {
    starts_.assign(1, 0);
    for (const Run& run : runs()) {
        std::vector<std::uint8_t> bytes(run.length);
        memory_.read(run.address, bytes);
        // The second run lies after the gap, so its positions start at gapStart_.
        const Pos offset = run.address == base_ ? 0 : gapStart_;
        for (std::uint32_t i = 0; i < run.length; ++i) {
            if (bytes[i] == kLineFeed) {
                starts_.push_back(offset + i + 1);
            }
        }
    }
}

TextBuffer::Pos TextBuffer::lineStart(std::uint32_t line) const {
    return line < lineCount() ? starts_[line] : size();
}

TextBuffer::Pos TextBuffer::lineEnd(std::uint32_t line) const {
    // The last line, and any number past it, ends at the end of the text, since nothing follows
    // it.
    if (line + 1 >= lineCount()) {
        return size();
    }
    Pos end = starts_[line + 1] - 1; // the LF
    // A CR just before the LF is left out, so CRLF and LF lines end alike; the check on the start
    // keeps the end from going before it.
    if (end > starts_[line] && at(end - 1) == kCarriageReturn) {
        --end;
    }
    return end;
}

std::uint32_t TextBuffer::lineOf(Pos pos) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return static_cast<std::uint32_t>(it - starts_.begin()) - 1;
}

} // namespace platform::toolkit
