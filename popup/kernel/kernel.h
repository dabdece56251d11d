#pragma once
// The resident kernel as the transient program sees it: its installation at program start (the
// kernel's data, its routines placed at their addresses in the kernel segment, owned by the
// program's PSP), and the entries the rest of the program reaches through far pointers.
//
// Every kernel routine finds `KernelData` through its own code segment (the CS its stub runs
// with), never through state on the host side: once the program is resident, the kernel segment
// up to the region start is all that is left of it.

#include <cstdint>

#include "popup/kernel/client.h"
#include "popup/kernel/kernel_data.h"

namespace popup::kernel {

// The kernel of one program instance, reached through its segment.
class Kernel {
  public:
    Kernel(Machine& machine, std::uint16_t segment)
        : machine_(machine), segment_(segment), data_(machine.memory(), FarPtr{segment, 0}) {}

    Machine& machine() const { return machine_; }
    Memory& memory() const { return machine_.memory(); }
    std::uint16_t segment() const { return segment_; }
    View& data() { return data_; }
    const View& data() const { return data_; }
    FarPtr at(std::uint16_t offset) const { return {segment_, offset}; }
    View work() const { return View(machine_.memory(), FarPtr{segment_, 0}); }

    std::uint16_t swapFlags() const { return data_.get(kernel_data::SwapFlags); }
    bool swapFlag(std::uint16_t bit) const { return data_.anySet(kernel_data::SwapFlags, bit); }
    void setSwapFlag(std::uint16_t bit, bool on) { data_.setBits(kernel_data::SwapFlags, bit, on); }
    std::uint16_t busyFlags() const { return data_.get(kernel_data::BusyFlags); }
    void setBusy(std::uint16_t bit, bool on) { data_.setBits(kernel_data::BusyFlags, bit, on); }
    // The region start of the current mode: 6402, or 8856 in single-file mode.
    std::uint16_t regionStart() const {
        return swapFlag(swap_flag::kSingleFile) ? kernel_segment::kSingleFileRegionStart
                                                : kernel_segment::kRegionStart;
    }
    std::uint32_t regionLinear() const { return FarPtr{segment_, regionStart()}.linear(); }
    FarPtr residentRecord() const { return at(kernel_data::residentRecord.offset); }
    FarPtr handler(int index) const { return at(data_.get(kernel_data::handlerTable[index])); }

  private:
    Machine& machine_;
    std::uint16_t segment_;
    View data_;
};

// The numbers `KernelEntry` takes.
enum class EntryNumber : std::uint8_t {
    StayResidentKernelOnly = 0,
    InitialSwapOut = 1,
    RegionStart = 2,
};

// Indexes of the handler table.
namespace handler {
inline constexpr int kInt05 = 0, kInt08 = 1, kInt09 = 2, kInt13 = 3, kInt16 = 4, kInt25 = 5,
                     kInt26 = 6, kInt28 = 7, kInt10 = 8, kInt14 = 9, kInt17 = 10, kBareIret = 11,
                     kPopUpNow = 12;
} // namespace handler

// Where the program keeps what the kernel's initialisation stores for it.
struct KernelPointers {
    FarPtr kernelData;  // receives the address of KernelData
    FarPtr kernelEntry; // receives the address of KernelEntry
};

// The kernel's own initialisation at program start: lays out the kernel segment (KernelData
// with its defaults, the routines' stubs, owned by `psp`), stores the two far pointers into the
// program's data and calls KernelInit. `dataSegment` is the program's data segment, loaded into
// DS for the pop-up procedures. `dos` runs on the program's stack.
void InstallKernel(const Client& dos, std::uint16_t psp, std::uint16_t kernelSegment,
                   std::uint16_t dataSegment, KernelPointers pointers);

// KernelEntry (n) through its far address: the far pointer it returns.
FarPtr CallKernelEntry(const Client& dos, FarPtr kernelEntry, EntryNumber n);

// Thrown by the program's exit procedure when a program end inside a pop-up is to go back to
// the pop-up's resume point: RunPopUp catches it and ends the pop-up as after a normal return.
struct PopUpResume {};

} // namespace popup::kernel
