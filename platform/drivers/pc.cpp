#include "platform/drivers/pc.h"

namespace platform {

Pc::Pc(MachineConfig config) : machine_(config), bios_(machine_) {
    if (config.mouse) {
        mouse_ = std::make_unique<drivers::MouseDriver>(machine_, bios_.video());
    }
}

std::unique_ptr<Pc> boot(MachineConfig config) {
    return std::make_unique<Pc>(config);
}

} // namespace platform
