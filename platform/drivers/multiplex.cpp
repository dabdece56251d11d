/*
 * Chains handlers onto INT 2Fh by AH value, and answers the CD-ROM extension calls from a sorted,
 * deduplicated string of drive letters.
 */
#include "platform/drivers/multiplex.h"

#include <algorithm>
#include <cctype>

namespace platform::drivers {

void hookMultiplex(Machine& machine, std::uint8_t id, std::string name,
                   std::function<void(Registers&)> handler) {
    // Each hook keeps the vector that was there before it, so later hooks run first; with no
    // previous handler, other calls return with the registers unchanged.
    const FarPtr previous = machine.vector(0x2F);
    machine.setVector(0x2F, machine.addRomRoutine(
                                std::move(name), [id, previous, handler](Machine& m, Registers& r) {
                                    if (r.ah() == id) {
                                        handler(r);
                                    } else if (!previous.isNull()) {
                                        m.jumpFar(previous, r);
                                    }
                                }));
}

CdRomExtensions::CdRomExtensions(Machine& machine, std::string letters) : machine_(machine) {
    // Letters are upper-cased, non-letters and repeats dropped, then sorted: "fe e" becomes "EF".
    for (const char c : letters) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (letter >= 'A' && letter <= 'Z' && letters_.find(letter) == std::string::npos) {
            letters_.push_back(letter);
        }
    }
    std::sort(letters_.begin(), letters_.end());
    hookMultiplex(machine_, kMultiplexId, "CD-ROM extensions",
                  [this](Registers& r) { service(r); });
}

bool CdRomExtensions::isCdRom(char letter) const {
    return letters_.find(letter) != std::string::npos;
}

void CdRomExtensions::service(Registers& r) {
    switch (r.al()) {
    case 0x00:
        r.bx = static_cast<std::uint16_t>(letters_.size());
        // CX is 0-based (E: is 4); with no drives BX and CX are both 0.
        r.cx = letters_.empty() ? 0 : static_cast<std::uint16_t>(letters_.front() - 'A');
        break;
    case 0x0B:
        r.ax = r.cx < 26 && isCdRom(static_cast<char>('A' + r.cx)) ? 0x5AD8 : 0x0000;
        r.bx = kSignature;
        break;
    case 0x0C:
        r.bx = kVersion;
        break;
    case 0x0D:
        // One byte per drive, with no count; the caller's buffer must hold the number 1500h gave.
        for (std::size_t i = 0; i < letters_.size(); ++i) {
            machine_.memory().write8(r.esbx() + static_cast<std::uint16_t>(i),
                                     static_cast<std::uint8_t>(letters_[i] - 'A'));
        }
        break;
    default:
        break;
    }
}

} // namespace platform::drivers
