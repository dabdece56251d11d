/*
 * Wraps the expanded memory manager's INT 67h functions and the XMS driver's far entry in small
 * calls. Each call loads a function number and arguments into registers and turns the driver's
 * status into a return value. EMS calls go through `ems`, which reports status in AH. XMS calls go
 * through `xms`, a far call to the entry that XmsLocateDriver returns.
 */
#include "popup/kernel/memory_access.h"

#include "platform/dos_interface/attributes.h"
#include "platform/dos_interface/layout.h"
#include "popup/kernel/kernel_data.h"

namespace popup {

namespace {

// The opcode of IRET; a vector that points straight at one means nothing handles INT 67h.
constexpr std::uint8_t kIret = 0xCF;

// Only AX, BX and DX are set; every other register keeps the client's base value.
Registers ems(const Client& dos, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0) {
    Registers r = dos.base();
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    return dos.interrupt(0x67, r);
}

Registers xms(const Client& dos, FarPtr entry, Registers r) {
    return dos.callFar(entry, r);
}

} // namespace

bool ExpandedMemoryPresent(const Client& dos, FarPtr scratch, std::uint16_t dosVersion) {
    const FarPtr handler = dos.vector(0x67);
    if (handler.isNull() || dos.memory().read8(handler) == kIret) {
        return false;
    }
    // The device name goes in caller memory because the DOS open call takes a far pointer to it.
    platform::dos::writeAsciiz(dos.memory(), scratch, "EMMXXXX0");
    const Result<> opened = dos.open(scratch, 0x02);
    if (!opened) {
        return false;
    }
    const std::uint16_t handle = opened.value;
    const auto ioctl = [&](std::uint16_t ax) {
        Registers r = dos.base();
        r.ax = ax;
        r.bx = handle;
        return dos.interrupt(0x21, r);
    };
    bool present = false;
    // IOCTL 4400h returns device information; the device bit is required because a disk file with
    // this name would also open.
    if (const Registers info = ioctl(0x4400);
        !info.carry() && (info.dx & platform::dos::device_info::kDevice) != 0) {
        // IOCTL 4407h reports output status; a nonzero AL means ready.
        if (const Registers status = ioctl(0x4407); !status.carry() && status.al() != 0) {
            present = true;
            // IOCTL 440Ah, which tells local from remote handles, is asked only from DOS 3.10 on;
            // a remote handle does not count as a manager.
            if (dosVersion >= 0x030A) {
                const Registers remote = ioctl(0x440A);
                if (!remote.carry() && (remote.dx & platform::dos::remote::kHandle) != 0) {
                    present = false;
                }
            }
        }
    }
    // The handle is closed on every path after a successful open.
    dos.close(handle);
    return present;
}

std::uint16_t EmsFrameSegment(const Client& dos) {
    const Registers r = ems(dos, 0x4100);
    return r.ah() == 0 ? r.bx : 0;
}

std::uint16_t EmsUnallocatedPages(const Client& dos) {
    const Registers r = ems(dos, 0x4200);
    return r.ah() == 0 ? r.bx : 0xFFFF;
}

std::uint16_t EmsAllocate(const Client& dos, std::uint16_t pages) {
    const Registers r = ems(dos, 0x4300, pages);
    return r.ah() == 0 ? r.dx : kNoEmsHandle;
}

void EmsRelease(const Client& dos, std::uint16_t handle) {
    ems(dos, 0x4500, 0, handle);
}

bool EmsMapPage(const Client& dos, std::uint16_t handle, std::uint16_t logicalPage) {
    // Function 44h with AL 0 maps the logical page into physical page 0 of the frame.
    return ems(dos, 0x4400, logicalPage, handle).ah() == 0;
}

bool EmsSavePageMap(const Client& dos, std::uint16_t handle) {
    return ems(dos, 0x4700, 0, handle).ah() == 0;
}

void EmsRestorePageMap(const Client& dos, std::uint16_t handle) {
    ems(dos, 0x4800, 0, handle);
}

FarPtr XmsLocateDriver(const Client& dos, std::uint8_t dosMajor) {
    if (dosMajor < 3) {
        return {};
    }
    // AL 80h from 4300h means a driver is installed; 4310h then returns its entry in ES:BX.
    if (dos.interrupt(0x2F, 0x4300).al() != 0x80) {
        return {};
    }
    const Registers r = dos.interrupt(0x2F, 0x4310);
    return {r.es, r.bx};
}

std::uint8_t XmsFreeSpace(const Client& dos, FarPtr entry, std::uint16_t& totalKb,
                          std::uint16_t& largestKb) {
    Registers r = dos.base();
    r.ax = 0x0800;
    r.bx = 0;
    r = xms(dos, entry, r);
    // Function 08h fails with AX 0 and the error in BL; on success AX is the largest free block
    // and DX the total.
    if (r.ax == 0) {
        return r.bl();
    }
    largestKb = r.ax;
    totalKb = r.dx;
    return 0;
}

std::uint8_t XmsAllocate(const Client& dos, FarPtr entry, std::uint16_t kb, std::uint16_t& handle) {
    Registers r = dos.base();
    r.ax = 0x0900;
    r.dx = kb;
    r = xms(dos, entry, r);
    // Functions 09h, 0Ah and 0Bh set AX to 1 on success, so only bit 0 is tested.
    if ((r.ax & 1) == 0) {
        return r.bl();
    }
    handle = r.dx;
    return 0;
}

std::uint8_t XmsRelease(const Client& dos, FarPtr entry, std::uint16_t handle) {
    Registers r = dos.base();
    r.ax = 0x0A00;
    r.dx = handle;
    r = xms(dos, entry, r);
    return (r.ax & 1) != 0 ? 0 : r.bl();
}

bool XmsMove(const Client& dos, FarPtr entry, FarPtr record) {
    Registers r = dos.base();
    r.ax = 0x0B00;
    r.ds = record.segment;
    r.si = record.offset;
    r = xms(dos, entry, r);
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
