#pragma once
// The test program and the line source: the lines delivered to the scanner one at a time, from
// the test program's template or, in its place, from the robot file, with the robot lines echoed
// to the screen and the listing.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "compiler/compile_io.h"

namespace compiler {

class CodeTable;
class Report;

inline constexpr int kTemplateLineCount = 65;
extern const std::array<std::string_view, kTemplateLineCount> TestProgramTemplate;

class LineSource {
  public:
    static constexpr int kLineCapacity = 253; // characters of text in the line buffer

    LineSource(CompileIo& io, Report& report, const CodeTable& code,
               std::span<const std::string_view> templateLines);

    bool openRobot(std::string_view name);
    void closeRobot();
    // True when reading the robot file failed before its end.
    bool robotReadFailed() const { return readFailed_; }

    // Moves to the next character of the source, loading the next line first when the current
    // one is used up, and returns it.
    char advance();

    int column() const { return column_; }
    int robotLine() const { return robotLine_; }
    std::string_view allyName() const { return {ally_.data(), allyLength_}; }

  private:
    void lineStep();
    void ReadTemplateLine();
    void ReadRobotLine();
    bool readOneRobotLine(); // false for a "TeamAlly" line, which is not compiled
    int peekByte();          // next byte of the robot file, or -1 at its end
    bool robotAtEnd() { return peekByte() < 0; }
    void echo(char c);
    void flushEcho();

    CompileIo& io_;
    Report& report_;
    const CodeTable& code_;
    std::span<const std::string_view> template_;

    std::array<char, kLineCapacity + 2> buffer_{}; // positions 1 to length
    int length_ = 0;
    int column_ = 0;
    bool lineCut_ = false;
    int templatePosition_ = -1;
    bool robotMode_ = false;
    int robotLine_ = 0;
    int listingLine_ = -1;

    std::array<char, 4096> input_{};
    std::size_t inputPos_ = 0;
    std::size_t inputEnd_ = 0;
    bool inputEnded_ = false;
    bool readFailed_ = false;
    std::array<char, kLineCapacity> upperCopy_{};
    int upperLength_ = 0;
    std::array<char, kLineCapacity> ally_{};
    std::size_t allyLength_ = 0;
    std::array<char, 256> echo_{};
    std::size_t echoLength_ = 0;
};

} // namespace compiler
