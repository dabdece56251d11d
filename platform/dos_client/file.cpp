/*
 * Wraps a DOS file handle together with the Client it was opened through; a present client is what
 * marks the file open. The static openers pass the DOS answer to take, which turns a failure into
 * a closed File carrying the error. Every call on the handle goes through onHandle, so a closed
 * file answers InvalidHandle and never calls DOS. Moves empty the source's client, so only one
 * File ever closes a given handle, and release gives up that duty without closing.
 */
#include "platform/dos_client/file.h"

#include <utility>

namespace platform::dos_client {

File::File(File&& other) noexcept
    : client_(std::exchange(other.client_, std::nullopt)), handle_(other.handle_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // Closes the handle this file held before taking the other's; if it was already closed,
        // the InvalidHandle result is ignored.
        close();
        client_ = std::exchange(other.client_, std::nullopt);
        handle_ = other.handle_;
    }
    return *this;
}

// A failed open gives a closed File, whose destructor then makes no DOS call, plus the open's
// error; a success takes over the returned handle.
Result<File> File::take(const Client& client, Result<> opened) {
    if (!opened) {
        return {File{}, opened.error};
    }
    return {File(client, opened.value)};
}

Result<File> File::open(const Client& client, std::string_view name, std::uint8_t mode) {
    return take(client, client.open(name, mode));
}

Result<File> File::create(const Client& client, std::string_view name, std::uint16_t attributes) {
    return take(client, client.create(name, attributes));
}

Result<File> File::createNew(const Client& client, std::string_view name,
                             std::uint16_t attributes) {
    return take(client, client.createNew(name, attributes));
}

Result<> File::read(FarPtr into, std::uint16_t count) const {
    return onHandle<std::uint16_t>([&](const Client& c) { return c.read(handle_, into, count); });
}

Result<std::size_t> File::read(std::span<std::uint8_t> into) const {
    return onHandle<std::size_t>([&](const Client& c) { return c.read(handle_, into); });
}

Result<std::string> File::read(std::size_t count) const {
    return onHandle<std::string>([&](const Client& c) { return c.read(handle_, count); });
}

Result<> File::write(FarPtr from, std::uint16_t count) const {
    return onHandle<std::uint16_t>([&](const Client& c) { return c.write(handle_, from, count); });
}

Result<std::size_t> File::write(std::string_view bytes) const {
    return onHandle<std::size_t>([&](const Client& c) { return c.write(handle_, bytes); });
}

Result<std::uint32_t> File::seek(Origin origin, std::int32_t offset) const {
    return onHandle<std::uint32_t>(
        [&](const Client& c) { return c.seek(handle_, origin, offset); });
}

// Three seeks: with the position at 100 in a 4000-byte file, here is 100, end is 4000, and the
// seek back to 100 restores the position before 4000 is returned. A failed seek back returns its
// own error instead.
Result<std::uint32_t> File::size() const {
    const auto here = seek(Origin::Current, 0);
    if (!here) {
        return here;
    }
    const auto end = seek(Origin::End, 0);
    if (!end) {
        return end;
    }
    const auto back = seek(Origin::Start, static_cast<std::int32_t>(here.value));
    return back ? end : back;
}

Result<> File::deviceInformation() const {
    return onHandle<std::uint16_t>([&](const Client& c) { return c.deviceInformation(handle_); });
}

Result<FileTime> File::fileTime() const {
    return onHandle<FileTime>([&](const Client& c) { return c.fileTime(handle_); });
}

Result<> File::setFileTime(FileTime stamp) const {
    return onHandle<std::uint16_t>([&](const Client& c) { return c.setFileTime(handle_, stamp); });
}

Result<> File::close() {
    if (!isOpen()) {
        return {0, DosError::InvalidHandle};
    }
    // The client is cleared before DOS is called, so a failed close is still never retried by the
    // destructor.
    const Client client = *std::exchange(client_, std::nullopt);
    return client.close(handle_);
}

// handle_ keeps its value, but isOpen turns false, so later calls report InvalidHandle.
std::uint16_t File::release() {
    client_.reset();
    return handle_;
}

} // namespace platform::dos_client
