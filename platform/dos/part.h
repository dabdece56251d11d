#pragma once
// What every part of DOS reaches: the machine, the DOS data area and the list of lists in
// memory, and the way a function reports its result (the carry flag, AX and the extended error).

#include <cstdint>
#include <variant>

#include "platform/dos_interface/errors.h"
#include "platform/dos_interface/layout.h"
#include "platform/machine/machine.h"

namespace platform::dos {

// Where DOS keeps its own data in memory.
namespace system_area {
inline constexpr std::uint16_t kSegment = 0x0070;
inline constexpr std::uint16_t kDataAreaOffset = 0x0040;
inline constexpr std::uint16_t kListOfListsOffset = 0x0100;
inline constexpr std::uint16_t kConsoleHeaderOffset = 0x0180;
inline constexpr std::uint16_t kDpbOffset = 0x0200;
inline constexpr std::uint16_t kDriveFlagsOffset = 0x0780; // of the NetWare shell
inline constexpr std::uint16_t kFirstMcb = 0x00F0;
} // namespace system_area

class DosPart {
  public:
    DosPart(const DosPart&) = delete;
    DosPart& operator=(const DosPart&) = delete;

    DosDataArea dataArea() {
        return {machine_.memory(), FarPtr{system_area::kSegment, system_area::kDataAreaOffset}};
    }
    ListOfLists listOfLists() {
        return {machine_.memory(), FarPtr{system_area::kSegment, system_area::kListOfListsOffset}};
    }
    std::uint16_t currentPsp() { return dataArea().currentPsp(); }

  protected:
    explicit DosPart(Machine& machine) : machine_(machine) {}
    ~DosPart() = default;

    static void succeed(Registers& r) { r.setCarry(false); }
    void fail(Registers& r, DosError error);
    // The value, or null after failing the call with the error.
    template <class T>
    T* valueOr(Registers& r, std::variant<T, DosError>& result) {
        if (const auto* error = std::get_if<DosError>(&result)) {
            fail(r, *error);
            return nullptr;
        }
        return &std::get<T>(result);
    }

    Machine& machine_;
};

// Raises (or, with -1, lowers) InDOS for as long as it lives, on every way out.
class InDosHold {
  public:
    InDosHold(DosPart& dos, int delta) : dos_(dos), delta_(delta) { add(delta_); }
    ~InDosHold() { add(-delta_); }
    InDosHold(const InDosHold&) = delete;
    InDosHold& operator=(const InDosHold&) = delete;

  private:
    void add(int d) {
        auto area = dos_.dataArea();
        area.setInDos(static_cast<std::uint8_t>(area.inDos() + d));
    }
    DosPart& dos_;
    int delta_;
};

} // namespace platform::dos
