/*
 * Serves the robot text from a string through a read position, and records the names given to the
 * open and create calls so tests can check them.
 */
#include "compiler/memory_io.h"

#include <algorithm>

namespace compiler {

bool MemoryCompileIo::openRobot(std::string_view name) {
    robotName_ = name;
    robotOpen_ = robotExists;
    position_ = 0;
    return robotOpen_;
}

std::ptrdiff_t MemoryCompileIo::readRobot(std::span<char> buffer) {
    if (!robotOpen_) {
        return -1;
    }
    // Once the position reaches the end, n is 0, which LineSource::peekByte takes as the end of
    // input.
    const std::size_t n = std::min(buffer.size(), robot_.size() - position_);
    std::copy_n(robot_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer.begin());
    position_ += n;
    return static_cast<std::ptrdiff_t>(n);
}

bool MemoryCompileIo::createListing(std::string_view name) {
    listingName_ = name;
    listing.clear();
    return listingWritable;
}

} // namespace compiler
