#pragma once
// A CompileIo over memory: the robot text is given as a string, the screen output and the
// listing are collected in strings. For tests, fuzzing and benchmarks.

#include <string>
#include <string_view>
#include <vector>

#include "compiler/compile_io.h"

namespace compiler {

struct ReportedError {
    int number = 0;
    int line = 0;
    int column = 0;
    bool operator==(const ReportedError&) const = default;
};

class MemoryCompileIo : public CompileIo {
  public:
    explicit MemoryCompileIo(std::string robotText) : robot_(std::move(robotText)) {}

    bool robotExists = true;     // false: opening the robot file fails
    bool listingWritable = true; // false: creating the listing fails
    std::string screen;
    std::string listing;
    std::vector<ReportedError> errors;

    bool openRobot(std::string_view name) override;
    std::ptrdiff_t readRobot(std::span<char> buffer) override;
    void closeRobot() override { robotOpen_ = false; }
    bool createListing(std::string_view name) override;
    void writeListing(std::string_view text) override { listing += text; }
    void closeListing() override {}
    void writeScreen(std::string_view text) override { screen += text; }
    void errorReported(int number, int line, int column) override {
        errors.push_back(ReportedError{number, line, column});
    }

    std::string_view robotName() const { return robotName_; }
    std::string_view listingName() const { return listingName_; }

  private:
    std::string robot_;
    std::size_t position_ = 0;
    bool robotOpen_ = false;
    std::string robotName_;
    std::string listingName_;
};

} // namespace compiler
