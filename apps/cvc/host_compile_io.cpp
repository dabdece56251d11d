/*
 * Connects the robot compiler's file and screen calls to host streams. The robot file is read
 * through a plain C stream. The listing and the screen text each pass through a BufferedOutput
 * whose failures stay recorded until it is closed, so one check at the end covers every write. The
 * destructor closes all three, and finishScreen lets the caller flush the screen text early and
 * then check standard output.
 */
#include "apps/cvc/host_compile_io.h"

#include <fcntl.h>
#include <unistd.h>

#include "compiler/compiler.h"
#include "compiler/host_files.h"
#include "platform/dos/host_drive.h"

namespace cvc {

namespace {

// A regular file as a C stream (emptied when written); anything else (a FIFO, a device) is
// refused at once rather than waited on.
std::FILE* openStream(const std::filesystem::path& path, int flags, const char* mode) {
    const int fd = platform::dos::openRegularFile(path, flags);
    if (fd < 0)
        return nullptr;
    // The file is emptied here, after openRegularFile has accepted it, rather than when it is
    // opened.
    if ((flags & O_WRONLY) != 0 && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, mode);
    // If fdopen fails, the descriptor is still ours and must be closed; if it succeeds, the stream
    // owns it.
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

} // namespace

void BufferedOutput::write(std::string_view text) {
    if (file_ == nullptr)
        return;
    // Text that would overflow the buffer first sends what is buffered, so bytes keep their order:
    // with 60 KiB buffered and 10 KiB arriving, the 60 KiB are written and the 10 KiB start a new
    // buffer.
    if (buffer_.size() + text.size() > kCapacity)
        flush();
    // A piece larger than the whole buffer goes straight to the stream, after the flush above has
    // emptied the buffer.
    if (text.size() > kCapacity) {
        failed_ |= std::fwrite(text.data(), 1, text.size(), file_) != text.size();
        return;
    }
    buffer_ += text;
}

bool BufferedOutput::flush() {
    if (file_ != nullptr && !buffer_.empty())
        failed_ |= std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size();
    // The buffer is emptied even when the write failed; the failure stays recorded in failed_.
    buffer_.clear();
    return !failed_;
}

bool BufferedOutput::close() {
    if (file_ == nullptr)
        return !failed_;
    flush();
    // Standard output is only flushed, never closed. Setting file_ to null makes a second close,
    // such as the destructor's, return the recorded result without writing.
    failed_ |= (file_ == stdout ? std::fflush(file_) : std::fclose(file_)) != 0;
    file_ = nullptr;
    return !failed_;
}

HostCompileIo::~HostCompileIo() {
    closeRobot();
    closeListing();
    screen_.close();
}

bool HostCompileIo::openRobot(std::string_view name) {
    const std::filesystem::path given{std::string(name)};
    const auto found = compiler::findHostFile(given.parent_path(), given.filename().string());
    if (!found)
        return false;
    robot_ = openStream(*found, O_RDONLY, "rb");
    return robot_ != nullptr;
}

std::ptrdiff_t HostCompileIo::readRobot(std::span<char> buffer) {
    if (robot_ == nullptr)
        return -1;
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), robot_);
    // At end of file this returns 0, or the bytes read so far; it returns -1 only when nothing was
    // read because of a stream error.
    if (n == 0 && std::ferror(robot_))
        return -1;
    return static_cast<std::ptrdiff_t>(n);
}

void HostCompileIo::closeRobot() {
    if (robot_ != nullptr)
        std::fclose(robot_);
    robot_ = nullptr;
}

bool HostCompileIo::createListing(std::string_view name) {
    // An existing listing is replaced under its own spelling, as DOS would.
    const std::filesystem::path path =
        compiler::findHostFile(".", name).value_or(std::filesystem::path(std::string(name)));
    listing_.open(openStream(path, O_WRONLY | O_CREAT, "wb"));
    // Each new listing starts intact; closeListing clears the flag if the final flush or close
    // fails.
    listingIntact_ = listing_.isOpen();
    return listingIntact_;
}

void HostCompileIo::writeListing(std::string_view text) {
    listing_.write(text);
}

void HostCompileIo::closeListing() {
    if (listing_.isOpen() && !listing_.close())
        listingIntact_ = false;
}

void HostCompileIo::writeScreen(std::string_view text) {
    if (brief_)
        return;
    // CR LF becomes LF on a Unix terminal.
    while (!text.empty()) {
        // Every CR is dropped, a lone one too: "A\r\nB" writes "A" and then "\nB".
        const std::size_t cr = text.find('\r');
        screen_.write(text.substr(0, cr));
        if (cr == std::string_view::npos)
            break;
        text.remove_prefix(cr + 1);
    }
}

void HostCompileIo::errorReported(int number, int line, int column) {
    if (!brief_)
        return;
    std::string_view message = compiler::ErrorMessage(number);
    // Trailing spaces are trimmed; a message made only of spaces becomes empty, because npos + 1
    // wraps to 0.
    message = message.substr(0, message.find_last_not_of(' ') + 1);
    std::printf("%s:%d:%d: error %d: %.*s\n", displayName_.c_str(), line, column, number,
                static_cast<int>(message.size()), message.data());
}

} // namespace cvc
