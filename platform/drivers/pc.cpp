/*
 * Builds the machine and BIOS, then adds only the drivers the configuration enables; expanded
 * memory needs at least one whole 16 KiB page.
 */
#include "platform/drivers/pc.h"

namespace platform {

Pc::Pc(MachineConfig config) : machine_(config), bios_(machine_) {
    if (config.mouse) {
        mouse_ = std::make_unique<drivers::MouseDriver>(machine_, bios_.video());
    }
    if (config.expandedKb >= drivers::ExpandedMemory::kPageBytes / 1024) {
        ems_ = std::make_unique<drivers::ExpandedMemory>(machine_, config.expandedKb);
    }
    if (config.extendedKb > 0) {
        xms_ = std::make_unique<drivers::ExtendedMemory>(machine_, config.extendedKb);
    }
    if (!config.cdromDrives.empty()) {
        cdRom_ = std::make_unique<drivers::CdRomExtensions>(machine_, config.cdromDrives);
    }
}

std::unique_ptr<Pc> boot(MachineConfig config) {
    return std::make_unique<Pc>(config);
}

} // namespace platform
