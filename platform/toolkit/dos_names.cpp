#include "platform/toolkit/dos_names.h"

namespace platform::toolkit {

DosNames::DosNames(Machine& machine, Heap& heap)
    : machine_(machine), transfer_(heap, kTransferBytes) {}

dos_client::Client DosNames::dos() const {
    const std::uint16_t room = transfer_.valid() ? kTransferBytes : 0;
    return dos_client::Client(machine_, {transfer_.address(), room});
}

std::optional<std::uint16_t> DosNames::attributes(std::string_view name) {
    const auto a = dos().attributes(name);
    return a ? std::optional(a.value) : std::nullopt;
}

std::optional<std::string> DosNames::fullName(std::string_view name) {
    auto full = dos().trueName(name);
    return full ? std::optional(std::move(full.value)) : std::nullopt;
}

std::string DosNames::currentDirectory() {
    const dos_client::Client client = dos();
    const std::string drive =
        std::string(1, static_cast<char>('A' + client.currentDrive())) + ":\\";
    const auto directory = client.currentDirectory();
    return directory ? drive + directory.value : drive;
}

} // namespace platform::toolkit
