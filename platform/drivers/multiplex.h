#pragma once
// The multiplex interrupt (INT 2Fh): each resident service answers the calls with its own
// number in AH and passes every other call on to the handler that was there before it.
//
// The CD-ROM extensions answer function 15h: 1500h gives the number of CD-ROM drives (BX) and
// the first one (CX, 0 = A:), 150Bh whether drive CX is one of them (AX non-zero, BX = ADADh),
// 150Ch the version (BX), 150Dh the drive numbers (ES:BX).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/machine/machine.h"

namespace platform::drivers {

// Puts `handler` in front of INT 2Fh for the calls with AH = `id`.
void hookMultiplex(Machine& machine, std::uint8_t id, std::string name,
                   std::function<void(Registers&)> handler);

class CdRomExtensions {
  public:
    static constexpr std::uint8_t kMultiplexId = 0x15;
    static constexpr std::uint16_t kSignature = 0xADAD;
    static constexpr std::uint16_t kVersion = 0x0215;

    // `letters`: the CD-ROM drives, such as "E" or "EF".
    CdRomExtensions(Machine& machine, std::string letters);
    CdRomExtensions(const CdRomExtensions&) = delete;
    CdRomExtensions& operator=(const CdRomExtensions&) = delete;

    bool isCdRom(char letter) const;

  private:
    void service(Registers& r);

    Machine& machine_;
    std::string letters_; // upper case, in drive order
};

} // namespace platform::drivers
