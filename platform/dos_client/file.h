#pragma once
// A file handle that closes itself: what a program opened through DOS, with the calls made on it.

#include <optional>

#include "platform/dos_client/client.h"

namespace platform::dos_client {

class File {
  public:
    File() = default;
    // Takes over `handle`, opened through `client`.
    File(const Client& client, std::uint16_t handle) : client_(client), handle_(handle) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    // 3Dh, 3Ch (create or empty) and 5Bh (a new file only) through `client`.
    static Result<File> open(const Client& client, std::string_view name, std::uint8_t mode);
    static Result<File> create(const Client& client, std::string_view name,
                               std::uint16_t attributes = 0);
    static Result<File> createNew(const Client& client, std::string_view name,
                                  std::uint16_t attributes = 0);

    bool isOpen() const { return client_.has_value(); }
    std::uint16_t handle() const { return handle_; }

    Result<> read(FarPtr into, std::uint16_t count) const;
    Result<std::size_t> read(std::span<std::uint8_t> into) const;
    Result<std::string> read(std::size_t count) const;
    Result<> write(FarPtr from, std::uint16_t count) const;
    Result<std::size_t> write(std::string_view bytes) const;
    Result<std::uint32_t> seek(Origin origin, std::int32_t offset) const;
    // The length in bytes; the file position stays where it was.
    Result<std::uint32_t> size() const;
    Result<> deviceInformation() const;
    Result<FileTime> fileTime() const;
    Result<> setFileTime(FileTime stamp) const;
    // Closes the handle (once; a closed file reports InvalidHandle).
    Result<> close();
    // The handle, which the caller closes from now on.
    std::uint16_t release();

  private:
    // The call on the open handle; InvalidHandle when the file is closed.
    template <typename T, typename Call>
    Result<T> onHandle(Call call) const {
        if (!client_) {
            return {T{}, DosError::InvalidHandle};
        }
        return call(*client_);
    }
    static Result<File> take(const Client& client, Result<> opened);

    std::optional<Client> client_;
    std::uint16_t handle_ = 0;
};

} // namespace platform::dos_client
