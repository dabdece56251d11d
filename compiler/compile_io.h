#pragma once
// What the robot compiler needs of the world: the robot source file to read, the listing file to
// write, and the screen output. The compiler does nothing else with files or the screen, so the
// shell can give it one of these over the machine's DOS files and its compile window, and the
// command-line tool one over host files and standard output.
//
// Line ends in the text the compiler writes are CR LF (DOS text). The robot file is read as raw
// bytes: the compiler splits it into lines itself (CR LF, LF or a lone CR end a line; a Ctrl-Z
// ends the file, as in DOS text files).

#include <cstddef>
#include <span>
#include <string_view>

namespace compiler {

class CompileIo {
  public:
    virtual ~CompileIo() = default;

    // Opens the robot source file for reading, under the name exactly as given.
    virtual bool openRobot(std::string_view name) = 0;
    // Reads the next bytes of the robot file into `buffer`: returns how many were read, 0 at the
    // end of the file, or a negative number when the file cannot be read.
    virtual std::ptrdiff_t readRobot(std::span<char> buffer) = 0;
    virtual void closeRobot() = 0;

    // Creates the listing file anew (replacing an earlier one); false when it cannot be created,
    // in which case the compile goes on and writes no listing.
    virtual bool createListing(std::string_view name) = 0;
    virtual void writeListing(std::string_view text) = 0;
    virtual void closeListing() = 0;

    virtual void writeScreen(std::string_view text) = 0;

    // Told of every error the compile reports, in the order reported, with the robot line and
    // column given in the message line on the screen. The compile needs no answer.
    virtual void errorReported(int number, int line, int column) {
        (void)number;
        (void)line;
        (void)column;
    }
};

} // namespace compiler
