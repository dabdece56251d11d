#include "popup/kernel/memory_access.h"

#include "platform/dos_interface/attributes.h"
#include "platform/dos_interface/layout.h"
#include "popup/kernel/kernel_data.h"

namespace popup {

namespace {

constexpr std::uint8_t kIret = 0xCF;

Registers ems(const Cpu& cpu, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0) {
    Registers r = cpu.base();
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    return cpu.intr(0x67, r);
}

Registers xms(const Cpu& cpu, FarPtr entry, Registers r) {
    return cpu.callFar(entry, r);
}

} // namespace

bool ExpandedMemoryPresent(const Cpu& cpu, FarPtr scratch, std::uint16_t dosVersion) {
    const FarPtr handler = cpu.getVector(0x67);
    if (handler.isNull() || cpu.memory().read8(handler) == kIret) {
        return false;
    }
    platform::dos::writeAsciiz(cpu.memory(), scratch, "EMMXXXX0");
    const DosResult opened = cpu.open(scratch, 0x02);
    if (!opened.ok) {
        return false;
    }
    const std::uint16_t handle = opened.ax;
    const auto ioctl = [&](std::uint16_t ax) {
        Registers r = cpu.base();
        r.ax = ax;
        r.bx = handle;
        return cpu.intr(0x21, r);
    };
    bool present = false;
    if (const Registers info = ioctl(0x4400);
        !info.carry() && (info.dx & platform::dos::device_info::kDevice) != 0) {
        if (const Registers status = ioctl(0x4407); !status.carry() && status.al() != 0) {
            present = true;
            if (dosVersion >= 0x030A) {
                const Registers remote = ioctl(0x440A);
                if (!remote.carry() && (remote.dx & platform::dos::remote::kHandle) != 0) {
                    present = false;
                }
            }
        }
    }
    cpu.close(handle);
    return present;
}

std::uint16_t EmsFrameSegment(const Cpu& cpu) {
    const Registers r = ems(cpu, 0x4100);
    return r.ah() == 0 ? r.bx : 0;
}

std::uint16_t EmsUnallocatedPages(const Cpu& cpu) {
    const Registers r = ems(cpu, 0x4200);
    return r.ah() == 0 ? r.bx : 0xFFFF;
}

std::uint16_t EmsAllocate(const Cpu& cpu, std::uint16_t pages) {
    const Registers r = ems(cpu, 0x4300, pages);
    return r.ah() == 0 ? r.dx : kNoEmsHandle;
}

void EmsRelease(const Cpu& cpu, std::uint16_t handle) {
    ems(cpu, 0x4500, 0, handle);
}

bool EmsMapPage(const Cpu& cpu, std::uint16_t handle, std::uint16_t logicalPage) {
    return ems(cpu, 0x4400, logicalPage, handle).ah() == 0;
}

bool EmsSavePageMap(const Cpu& cpu, std::uint16_t handle) {
    return ems(cpu, 0x4700, 0, handle).ah() == 0;
}

void EmsRestorePageMap(const Cpu& cpu, std::uint16_t handle) {
    ems(cpu, 0x4800, 0, handle);
}

FarPtr XmsLocateDriver(const Cpu& cpu, std::uint8_t dosMajor) {
    if (dosMajor < 3) {
        return {};
    }
    if (cpu.intr(0x2F, 0x4300).al() != 0x80) {
        return {};
    }
    const Registers r = cpu.intr(0x2F, 0x4310);
    return {r.es, r.bx};
}

std::uint8_t XmsFreeSpace(const Cpu& cpu, FarPtr entry, std::uint16_t& totalKb,
                          std::uint16_t& largestKb) {
    Registers r = cpu.base();
    r.ax = 0x0800;
    r.bx = 0;
    r = xms(cpu, entry, r);
    if (r.ax == 0) {
        return r.bl();
    }
    largestKb = r.ax;
    totalKb = r.dx;
    return 0;
}

std::uint8_t XmsAllocate(const Cpu& cpu, FarPtr entry, std::uint16_t kb, std::uint16_t& handle) {
    Registers r = cpu.base();
    r.ax = 0x0900;
    r.dx = kb;
    r = xms(cpu, entry, r);
    if ((r.ax & 1) == 0) {
        return r.bl();
    }
    handle = r.dx;
    return 0;
}

std::uint8_t XmsRelease(const Cpu& cpu, FarPtr entry, std::uint16_t handle) {
    Registers r = cpu.base();
    r.ax = 0x0A00;
    r.dx = handle;
    r = xms(cpu, entry, r);
    return (r.ax & 1) != 0 ? 0 : r.bl();
}

bool XmsMove(const Cpu& cpu, FarPtr entry, FarPtr record) {
    Registers r = cpu.base();
    r.ax = 0x0B00;
    r.ds = record.segment;
    r.si = record.offset;
    r = xms(cpu, entry, r);
    return (r.ax & 1) != 0;
}

void SetXmsMove(Memory& memory, FarPtr record, std::uint32_t length, std::uint16_t sourceHandle,
                std::uint32_t sourceOffset, std::uint16_t destinationHandle,
                std::uint32_t destinationOffset) {
    namespace m = kernel::xms_move;
    View v(memory, record);
    v.set(m::length, length);
    v.set(m::sourceHandle, sourceHandle);
    v.set(m::sourceOffset, sourceOffset);
    v.set(m::destinationHandle, destinationHandle);
    v.set(m::destinationOffset, destinationOffset);
}

} // namespace popup
