#pragma once
// The compile's output: the screen and the listing, the error marks under robot lines, the
// message lines, the final error list, and the stop on a full table.

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

#include "compiler/compile_io.h"
#include "compiler/tables.h"

namespace compiler {

inline constexpr std::string_view kLineEnd = "\r\n";

// Thrown to leave the recursive descent at once when the compile must end early: a full table
// (after its stop message is written) or a source that ran out before the test program's end.
// It never leaves the compiler: the driver catches it.
struct CompileStop {
    enum class Reason { TableFull, SourceEnded } reason;
};

// A decimal number right-aligned in a field of at least `width` characters.
class NumberText {
  public:
    NumberText(long value, int width);
    std::string_view view() const { return {chars_.data(), length_}; }

  private:
    std::array<char, 24> chars_{};
    std::size_t length_ = 0;
};

class Report {
  public:
    explicit Report(CompileIo& io) : io_(io) {}

    bool openListing(std::string_view name);
    void closeListing();

    void screen(std::string_view text) { io_.writeScreen(text); }
    void listing(std::string_view text) {
        if (listingOpen_) {
            io_.writeListing(text);
        }
    }
    void both(std::string_view text) {
        screen(text);
        listing(text);
    }

    // Marks error `n` at `column` of the robot line `line` and prints its message line.
    void ReportError(Error n, int line, int column);
    // Writes the stop message for a full table and ends the compile.
    [[noreturn]] void FatalTableOverflow(TableId table);

    bool markerOpen() const { return markerPosition_ != 0; }
    // Ends the marker line of the robot line just finished (the line step calls it).
    void closeMarkerLine(int column);
    void beginSkip() { skipping_ = true; }
    // Pads the marker line with blanks up to `column` if symbols were being skipped.
    void endSkip(int column);

    bool errorSetEmpty() const { return errorSet_.none(); }
    void writeErrorList();

    int errorNumber() const { return errorNumber_; }
    int errorLine() const { return errorLine_; }
    int errorColumn() const { return errorColumn_; }
    bool firstErrorRecorded() const { return firstError_; }
    std::string_view fullTable() const { return fullTable_; }

  private:
    CompileIo& io_;
    bool listingOpen_ = false;
    int markerPosition_ = 0;
    bool skipping_ = false;
    std::bitset<64> errorSet_;
    bool firstError_ = false;
    int errorNumber_ = -1;
    int errorLine_ = 0;
    int errorColumn_ = 0;
    std::string_view fullTable_;
};

} // namespace compiler
