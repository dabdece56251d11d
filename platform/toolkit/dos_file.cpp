/*
 * Wraps a DOS file opened through dos_client, with a transfer buffer on the toolkit heap whose
 * address and size are given to the DOS client. The constructor records any failure in status_:
 * kNoMemory when the buffer does not fit, the DOS code when opening fails. Later calls return
 * false, empty or nothing when the file is not open, and pass each client result through checked.
 */
#include "platform/toolkit/dos_file.h"

#include "platform/dos_interface/attributes.h"
#include "platform/toolkit/types.h"

namespace platform::toolkit {

namespace {
constexpr std::uint8_t kReadOnly = 0x00;
} // namespace

DosFile::DosFile(Machine& machine, Heap& heap, std::string_view name, Access access)
    : transfer_(heap, kTransferBytes) {
    if (!transfer_.valid()) {
        status_ = status::kNoMemory;
        return;
    }
    const dos_client::Client dos(machine, {transfer_.address(), kTransferBytes});
    // Read opens an existing file with kReadOnly, CreateNew uses createNew, and any other access,
    // Device included, uses create.
    auto opened = access == Access::Read        ? dos_client::File::open(dos, name, kReadOnly)
                  : access == Access::CreateNew ? dos_client::File::createNew(dos, name)
                                                : dos_client::File::create(dos, name);
    if (!opened) {
        status_ = opened.code();
        return;
    }
    file_ = std::move(opened.value);
    // Unless device access was asked for, a name that opens as a character device is closed again
    // and reported as access denied.
    if (access != Access::Device) {
        const auto information = checked(file_.deviceInformation());
        if (information && (*information & dos::device_info::kDevice) != 0) {
            close();
            status_ = dos::code(dos::DosError::AccessDenied);
        }
    }
}

std::optional<std::uint16_t> DosFile::read(FarPtr to, std::uint16_t count) {
    return isOpen() ? checked(file_.read(to, count)) : std::nullopt;
}

std::string DosFile::read() {
    // Reads at most kTransferBytes; a failed read gives an empty string.
    return isOpen() ? checked(file_.read(kTransferBytes)).value_or("") : "";
}

bool DosFile::write(std::string_view bytes) {
    if (!isOpen()) {
        return false;
    }
    const auto written = checked(file_.write(bytes));
    // A short write counts as failure, like an error.
    return written && *written == bytes.size();
}

std::optional<std::uint32_t> DosFile::size() {
    return isOpen() ? checked(file_.size()) : std::nullopt;
}

void DosFile::close() {
    if (isOpen()) {
        checked(file_.close());
    }
}

} // namespace platform::toolkit
