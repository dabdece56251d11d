#pragma once
// The robot compiler's files on the host: the robot file and the listing are looked up in their
// directory without regard to letter case, as on the machine, and the screen output goes to
// standard output with Unix line ends.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "compiler/compile_io.h"

namespace cvc {

// Output to a C stream through a buffer of bounded size: the compiler writes in small pieces.
class BufferedOutput {
  public:
    static constexpr std::size_t kCapacity = 64 * 1024;

    explicit BufferedOutput(std::FILE* file = nullptr) : file_(file) {}
    ~BufferedOutput() { close(); }
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    void open(std::FILE* file) { file_ = file; }
    bool isOpen() const { return file_ != nullptr; }
    void write(std::string_view text);
    // Flushes, and closes the stream unless it is standard output; false if anything failed.
    bool close();
    bool flush();

  private:
    std::FILE* file_;
    std::string buffer_;
    bool failed_ = false;
};

class HostCompileIo : public compiler::CompileIo {
  public:
    // In brief mode the screen output is dropped and each reported error is printed as one line
    // naming `displayName`.
    HostCompileIo(std::string displayName, bool brief)
        : displayName_(std::move(displayName)), brief_(brief) {}
    ~HostCompileIo() override;
    HostCompileIo(const HostCompileIo&) = delete;
    HostCompileIo& operator=(const HostCompileIo&) = delete;

    bool openRobot(std::string_view name) override;
    std::ptrdiff_t readRobot(std::span<char> buffer) override;
    void closeRobot() override;
    bool createListing(std::string_view name) override;
    void writeListing(std::string_view text) override;
    void closeListing() override;
    void writeScreen(std::string_view text) override;
    void errorReported(int number, int line, int column) override;

    // False if writing the listing failed at any point.
    bool listingIntact() const { return listingIntact_; }
    // Sends what is left of the screen output on to standard output.
    void finishScreen() { screen_.close(); }

  private:
    std::string displayName_;
    bool brief_;
    std::FILE* robot_ = nullptr;
    BufferedOutput listing_;
    BufferedOutput screen_{stdout};
    bool listingIntact_ = true;
};

} // namespace cvc
