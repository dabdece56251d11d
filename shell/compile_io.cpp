/*
 * Connects the compiler's CompileIo to DosFile. The robot file is read in chunks held in unread_
 * and handed out in the sizes the compiler asks for. The listing's outcome builds up in
 * listingIntact_ across createListing, writeListing and closeListing.
 */
#include "shell/compile_io.h"

#include <algorithm>

namespace shell {

using platform::toolkit::DosFile;

bool DosCompileIo::openRobot(std::string_view name) {
    // Opening again drops any earlier file, along with text that was read from it but not yet
    // handed out.
    robot_.reset();
    unread_.clear();
    robot_.emplace(machine_, heap_, name, DosFile::Access::Read);
    return robot_->isOpen();
}

std::ptrdiff_t DosCompileIo::readRobot(std::span<char> buffer) {
    if (!robot_ || !robot_->isOpen()) {
        return -1;
    }
    if (unread_.empty()) {
        unread_ = robot_->read();
        if (unread_.empty()) {
            // An empty read with status 0 means end of file and returns 0; any other status
            // returns -1.
            return robot_->status() == 0 ? 0 : -1;
        }
    }
    const std::size_t n = std::min(buffer.size(), unread_.size());
    std::copy_n(unread_.begin(), n, buffer.begin());
    // Whatever does not fit the buffer stays for the next call.
    unread_.erase(0, n);
    return static_cast<std::ptrdiff_t>(n);
}

void DosCompileIo::closeRobot() {
    robot_.reset();
    unread_.clear();
}

bool DosCompileIo::createListing(std::string_view name) {
    listing_.reset();
    listing_.emplace(machine_, heap_, name, DosFile::Access::Create);
    listingIntact_ = listing_->isOpen();
    if (!listingIntact_) {
        // With no file kept, later writeListing calls do nothing.
        listing_.reset();
    }
    return listingIntact_;
}

void DosCompileIo::writeListing(std::string_view text) {
    // A listing that cannot be written does not stop the compile; the shell says so at the end.
    if (listing_ && !listing_->write(text)) {
        listingIntact_ = false;
    }
}

void DosCompileIo::closeListing() {
    if (listing_) {
        listing_->close();
        // The listing counts as intact only if every write and the close succeeded.
        listingIntact_ = listingIntact_ && listing_->status() == 0;
    }
    listing_.reset();
}

} // namespace shell
