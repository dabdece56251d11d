#pragma once
// The editor's text: a gap buffer in the machine's memory (the program's heap), with a cache of
// where each line starts. Positions count bytes from the start of the text. A line ends with
// LF; a CR right before that LF belongs to the line end (DOS text has CR LF), any other byte is
// part of the line.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/memory.h"

namespace platform::toolkit {

class TextBuffer {
  public:
    using Pos = std::uint32_t;

    // `capacity` bytes of `memory` from `base` hold the text and the gap together.
    TextBuffer(Memory& memory, Linear base, std::uint32_t capacity);

    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t size() const { return capacity_ - gapLength(); }
    std::uint32_t room() const { return gapLength(); }

    std::uint8_t at(Pos pos) const;
    // `count` bytes from `from`, cut at the end of the text.
    std::string text(Pos from, std::uint32_t count) const;
    std::string all() const { return text(0, size()); }

    // Inserts `bytes` before `pos`; false, with nothing changed, when they do not fit.
    bool insert(Pos pos, std::string_view bytes);
    // Removes `count` bytes from `pos` (cut at the end of the text) and returns them.
    std::string erase(Pos pos, std::uint32_t count);
    void clear();

    // Loading without copying: a reader puts `count` bytes straight into memory at `base()`,
    // then `adopt` makes them the text.
    Linear base() const { return base_; }
    void adopt(std::uint32_t count);
    // The text as the two runs of memory before and after the gap, for writing it out.
    struct Run {
        Linear address;
        std::uint32_t length;
    };
    std::array<Run, 2> runs() const;

    // Lines, counted from 0. There is always at least one.
    std::uint32_t lineCount() const { return static_cast<std::uint32_t>(starts_.size()); }
    Pos lineStart(std::uint32_t line) const;
    // Where the line's text ends: at its line break (the CR of CR LF, or the LF), or at the end
    // of the text for the last line.
    Pos lineEnd(std::uint32_t line) const;
    std::uint32_t lineLength(std::uint32_t line) const { return lineEnd(line) - lineStart(line); }
    std::string lineText(std::uint32_t line) const {
        return text(lineStart(line), lineLength(line));
    }
    // The line that holds `pos` (the position of a line break belongs to its line).
    std::uint32_t lineOf(Pos pos) const;

  private:
    std::uint32_t gapLength() const { return gapEnd_ - gapStart_; }
    Linear address(Pos pos) const { return base_ + (pos < gapStart_ ? pos : pos + gapLength()); }
    void moveGap(Pos to);
    void rebuildLines();

    Memory& memory_;
    Linear base_;
    std::uint32_t capacity_;
    Pos gapStart_ = 0;
    std::uint32_t gapEnd_;
    std::vector<Pos> starts_{0}; // the first position of every line, in order
};

} // namespace platform::toolkit
