/*
 * LineSource hands the scanner one character at a time from a 1-based line buffer. Robot file
 * lines are read into it first, then the lines of TestProgramTemplate. Template index 1 is the
 * robot's slot: reaching it switches to robot mode. When the robot file ends, reading resumes at
 * index 2. Each robot line is echoed to the screen and the listing, and listing lines get a line
 * number and the code counter as a prefix. Running past the template's last line stops the compile
 * with CompileStop.
 */
#include "compiler/source.h"

#include <algorithm>

#include "compiler/emission.h"
#include "compiler/report.h"

namespace compiler {

const std::array<std::string_view, kTemplateLineCount> TestProgramTemplate{
    "PROGRAM Test(Input,Output);  VAR COMM : ARRAY[1..20] OF Integer;",
    " ",
    "PROCEDURE Target;",
    "VAR",
    " angle, Last_D, range : Integer;",
    " PROCEDURE GoTo(x,y : INTEGER);",
    " BEGIN",
    "  angle := Angle_To(x, y);",
    "  drive(angle, 100);",
    "  WHILE ((distance(loc_x, loc_y, x, y) > 150) AND (speed > 0))",
    "   DO {Nothing};",
    "  drive(angle, 20);",
    "  WHILE ((distance(loc_x, loc_y, x, y) > 10) AND (speed > 0))",
    "   DO {Nothing};",
    "  drive(angle, 0);  {I.E., Stop}",
    " END; {GoTo(X,Y)}",
    " FUNCTION Hurt : BOOLEAN;",
    " VAR Curr_D : INTEGER;",
    "     Answer : BOOLEAN;",
    " BEGIN",
    "  Curr_D := Damage;",
    "  IF Curr_D > last_D",
    "   THEN Answer := TRUE",
    "   ELSE Answer := FALSE;",
    "  Last_D := Curr_D;",
    "  Hurt := Answer;",
    " END;",
    " Procedure Move;",
    " VAR x, y : INTEGER;",
    " BEGIN",
    "  x := random(400) + 300;",
    "  y := random(400) + 300;",
    "  Goto(x,y);",
    " END; {Move}",
    "BEGIN {Target Main}",
    " angle := 0;",
    " GoTo(500,500);",
    " REPEAT",
    "  range := scan(angle,10);",
    "  WHILE range > 40 DO",
    "   BEGIN",
    "    Cannon(angle,range);",
    "    range := scan(angle,10);",
    "   END;",
    "  angle := angle + 20;",
    "  IF Hurt THEN Move;",
    " UNTIL DEAD OR WINNER;",
    "END; {Target Main}",
    "PROCEDURE XX_Score;",
    "  BEGIN",
    "    REPEAT",
    "      XX_Update;",
    "    UNTIL WINNER;",
    "  END;",
    "BEGIN {Main}",
    "  XX_Init;",
    "  CoBEGIN;",
    ";",
    "Target;",
    " ",
    " ",
    "  XX_Score;",
    "  CoEND;",
    "  XX_Final;",
    "END.",
};

namespace {

constexpr char kCtrlZ = 0x1A; // ends a DOS text file

char upperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

LineSource::LineSource(CompileIo& io, Report& report, const CodeTable& code,
                       std::span<const std::string_view> templateLines)
    : io_(io), report_(report), code_(code), template_(templateLines) {}

bool LineSource::openRobot(std::string_view name) {
    inputEnded_ = !io_.openRobot(name);
    return !inputEnded_;
}

void LineSource::closeRobot() {
    io_.closeRobot();
}

// buffer_[length_] is always the blank appended after the line's text, so each line ends in a
// separator; the next line is loaded only once that blank has been returned.
char LineSource::advance() {
    if (column_ == length_) {
        lineStep();
    }
    ++column_;
    // The cut is reported once, when the scanner reaches that trailing blank.
    if (lineCut_ && column_ == length_) {
        // The blank that ends a cut line stands where the rest of the line was.
        report_.ReportError(Error::IllegalCharacter, robotLine_, column_);
        report_.screen(" line cut after 253 characters");
        report_.screen(kLineEnd);
    }
    return buffer_[static_cast<std::size_t>(column_)];
}

void LineSource::lineStep() {
    if (robotMode_) {
        if (robotAtEnd()) {
            report_.screen(kLineEnd);
            report_.screen(kLineEnd);
            robotMode_ = false;
            templatePosition_ = 1;
            ReadTemplateLine();
        }
        // The marker line belongs to the line just finished. It is closed before the next line's
        // listing prefix is written, and column_ is still that line's end, so a pending skip pads
        // up to there.
        if (report_.markerOpen()) {
            report_.closeMarkerLine(column_);
        }
        if (robotMode_) {
            ++listingLine_;
            report_.listing(NumberText(listingLine_, 4).view());
            report_.listing("  ");
            // The prefix is the listing line number in four columns and the code counter in five,
            // taken before the line is compiled.
            report_.listing(NumberText(code_.counter(), 5).view());
            report_.listing("  ");
            ReadRobotLine();
        }
    } else {
        ReadTemplateLine();
    }
}

void LineSource::ReadTemplateLine() {
    if (templatePosition_ + 1 >= static_cast<int>(template_.size())) {
        // Asked for more after the template's last line: the program never came to its end.
        report_.ReportError(Error::ExpectedPeriod, robotLine_, column_);
        throw CompileStop{CompileStop::Reason::SourceEnded};
    }
    column_ = 0;
    lineCut_ = false;
    ++templatePosition_;
    if (templatePosition_ == 1) {
        robotMode_ = true;
        buffer_[1] = ' ';
        length_ = 1;
        return;
    }
    const std::string_view line = template_[static_cast<std::size_t>(templatePosition_)];
    length_ = 0;
    // Template lines longer than kLineCapacity are cut without the error given for robot lines.
    for (char c : line.substr(0, kLineCapacity)) {
        buffer_[static_cast<std::size_t>(++length_)] = c;
    }
    buffer_[static_cast<std::size_t>(++length_)] = ' ';
}

void LineSource::ReadRobotLine() {
    // TeamAlly lines are skipped but still counted in robotLine_, so error line numbers match the
    // file.
    while (!readOneRobotLine()) {
        if (robotAtEnd()) {
            // A "TeamAlly" line was the file's last: nothing is left to put in its place.
            length_ = 1;
            buffer_[1] = ' ';
            lineCut_ = false;
            return;
        }
    }
}

bool LineSource::readOneRobotLine() {
    ++robotLine_;
    length_ = 0;
    column_ = 0;
    lineCut_ = false;
    upperLength_ = 0;
    int c = peekByte();
    // A line ends at CR, LF or the end of input. CR LF, a lone CR and a lone LF each end one line.
    while (c >= 0 && c != '\r' && c != '\n') {
        ++inputPos_;
        const char ch = static_cast<char>(c);
        echo(ch);
        // Bytes past kLineCapacity are still echoed but not stored; lineCut_ raises the error once
        // the scanner reaches the line's end.
        if (length_ < kLineCapacity) {
            buffer_[static_cast<std::size_t>(++length_)] = ch;
            upperCopy_[static_cast<std::size_t>(upperLength_++)] = upperCase(ch);
        } else {
            lineCut_ = true;
        }
        c = peekByte();
    }
    flushEcho();
    report_.both(kLineEnd);
    buffer_[static_cast<std::size_t>(++length_)] = ' ';
    if (c == '\r') {
        ++inputPos_;
        if (peekByte() == '\n') {
            ++inputPos_;
        }
    } else if (c == '\n') {
        ++inputPos_;
    }

    // A "TeamAlly" line names the robot's ally between double quotes and is not compiled.
    const std::string_view copy(upperCopy_.data(), static_cast<std::size_t>(upperLength_));
    // Matching on the upper-case copy accepts "TeamAlly" in any case and anywhere in the line.
    if (copy.find("TEAMALLY") == std::string_view::npos) {
        return true;
    }
    const std::size_t first = copy.find('"');
    if (first == std::string_view::npos) {
        report_.ReportError(Error::InvalidTeamAlly, robotLine_, 0);
    }
    const std::size_t after = first == std::string_view::npos ? 0 : first + 1;
    const std::size_t second = copy.find('"', after);
    if (second == std::string_view::npos) {
        report_.ReportError(Error::InvalidTeamAlly, robotLine_, 0);
    } else if (allyLength_ == 0) {
        // The first well-formed line names the ally; blanks round the name do not count.
        std::string_view name = copy.substr(after, second - after);
        while (!name.empty() && name.front() == ' ') {
            name.remove_prefix(1);
        }
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        // A name longer than ally_ is cut to its size.
        allyLength_ = name.copy(ally_.data(), ally_.size());
    }
    return false;
}

int LineSource::peekByte() {
    if (inputPos_ == inputEnd_) {
        if (inputEnded_) {
            return -1;
        }
        // The buffer is refilled only after it is used up. A negative return records a failed
        // read, and zero or negative both end the input for good.
        const std::ptrdiff_t n = io_.readRobot(input_);
        if (n <= 0) {
            readFailed_ = n < 0;
            inputEnded_ = true;
            return -1;
        }
        inputPos_ = 0;
        // The min keeps the position inside input_ even if the reader claims more bytes than the
        // buffer holds.
        inputEnd_ = std::min(static_cast<std::size_t>(n), input_.size());
    }
    const char c = input_[inputPos_];
    if (c == kCtrlZ) {
        inputEnded_ = true;
        // Setting the end to the Ctrl-Z's position makes every later call return -1 without
        // reading again.
        inputEnd_ = inputPos_;
        return -1;
    }
    return static_cast<unsigned char>(c);
}

void LineSource::echo(char c) {
    // Echoed bytes are batched and written when the buffer fills and at each line's end, before
    // the line break.
    if (echoLength_ == echo_.size()) {
        flushEcho();
    }
    echo_[echoLength_++] = c;
}

void LineSource::flushEcho() {
    if (echoLength_ == 0) {
        return;
    }
    report_.both({echo_.data(), echoLength_});
    echoLength_ = 0;
}

} // namespace compiler
