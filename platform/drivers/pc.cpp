#include "platform/drivers/pc.h"

namespace platform {

Pc::Pc(MachineConfig config) : machine_(config), bios_(machine_) {}

std::unique_ptr<Pc> boot(MachineConfig config) {
    return std::make_unique<Pc>(config);
}

} // namespace platform
