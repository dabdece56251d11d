/*
 * Writes the compile's output through a CompileIo: to the screen always, and to the listing only
 * while it is open. Error marks go on a marker line that starts with "[**>". markerPosition_
 * tracks how far that line has been written, so later marks and skip padding continue from there.
 * Each marked error number is collected in a bitset for the final list, and the first error's
 * position is kept for the caller. A full table writes its stop message to both outputs and throws
 * CompileStop.
 */
#include "compiler/report.h"

#include <algorithm>
#include <charconv>

namespace compiler {

namespace {

constexpr std::string_view kBlanks =
    "                                                                "
    "                                                                ";

// Writes the blanks in chunks no longer than kBlanks; a zero or negative count writes nothing.
void writeBlanks(Report& report, int count) {
    while (count > 0) {
        const int n = std::min<int>(count, static_cast<int>(kBlanks.size()));
        report.both(kBlanks.substr(0, n));
        count -= n;
    }
}

} // namespace

NumberText::NumberText(long value, int width) {
    std::array<char, 24> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    (void)ec;
    const auto count = static_cast<std::size_t>(end - digits.data());
    // Example: value 7 with width 2 gives " 7", while width 0, or any width not above the digit
    // count, adds no padding.
    const std::size_t pad = width > static_cast<int>(count) ? width - count : 0;
    std::fill_n(chars_.begin(), pad, ' ');
    std::copy_n(digits.begin(), count, chars_.begin() + pad);
    length_ = pad + count;
}

bool Report::openListing(std::string_view name) {
    listingOpen_ = io_.createListing(name);
    return listingOpen_;
}

void Report::closeListing() {
    if (listingOpen_) {
        io_.closeListing();
    }
    listingOpen_ = false;
}

void Report::ReportError(Error error, int line, int column) {
    const int n = number(error);
    if (markerPosition_ == 0) {
        both("[**>       ");
    }
    // A caret is drawn only to the right of the previous mark. Example: a mark at column 10 sets
    // markerPosition_ to 13, which covers the caret and the two digits. An error at column 12 then
    // still prints its message line but gets no caret and is not added to the error set.
    if (column > markerPosition_) {
        writeBlanks(*this, column - markerPosition_);
        both("^");
        both(NumberText(n, 2).view());
        markerPosition_ = column + 3;
        errorSet_.set(static_cast<std::size_t>(n));
    }
    screen(kLineEnd);
    screen(messageTable[static_cast<std::size_t>(n)].text);
    screen(" ");
    screen(NumberText(line, 0).view());
    screen(" ");
    screen(NumberText(column, 0).view());
    screen(kLineEnd);
    // Only the first error of the compile is kept for errorNumber() and the related getters.
    if (!firstError_) {
        errorLine_ = line;
        errorColumn_ = column;
        errorNumber_ = n;
        firstError_ = true;
    }
    io_.errorReported(n, line, column);
}

void Report::closeMarkerLine(int column) {
    endSkip(column);
    markerPosition_ = 0;
    both(kLineEnd);
}

void Report::endSkip(int column) {
    if (!skipping_) {
        return;
    }
    if (markerPosition_ < column) {
        writeBlanks(*this, column - markerPosition_);
        markerPosition_ = column;
    }
    skipping_ = false;
}

void Report::writeErrorList() {
    both(kLineEnd);
    both(" ERROR MESSAGE(S)");
    both(kLineEnd);
    // Numbers are listed in ascending order, each once, however often it was reported; the set is
    // then cleared.
    for (std::size_t n = 0; n < errorSet_.size(); ++n) {
        if (!errorSet_.test(n)) {
            continue;
        }
        both(NumberText(static_cast<long>(n), 2).view());
        both("  ");
        both(messageTable[n].text);
        both(kLineEnd);
    }
    errorSet_.reset();
}

void Report::FatalTableOverflow(TableId table) {
    // Any errors marked so far are listed before the stop message.
    if (!errorSetEmpty()) {
        writeErrorList();
    }
    fullTable_ = tableName(table);
    // The same text goes first to the screen, then to the listing, which listing() drops if no
    // listing is open.
    for (bool toListing : {false, true}) {
        const auto write = [&](std::string_view text) {
            if (toListing) {
                listing(text);
            } else {
                screen(text);
            }
        };
        write(kLineEnd);
        write("COMPILER TABLE for ");
        write(fullTable_);
        write(" is too SMALL");
        write(kLineEnd);
        write(kLineEnd);
        write(kLineEnd);
        write(" FATAL termination of Corvatek");
        write(kLineEnd);
    }
    closeListing();
    throw CompileStop{CompileStop::Reason::TableFull};
}

} // namespace compiler
