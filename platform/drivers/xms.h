#pragma once
// The extended memory (XMS) driver: extended memory blocks above the HMA, the HMA itself and
// the A20 gate. Programs find it through INT 2Fh (AX = 4300h answers AL = 80h; AX = 4310h gives
// the driver's entry in ES:BX) and call the entry far with the function in AH. Success is
// AX = 1; failure is AX = 0 with the error code in BL.
//
// Functions: 00h version (AX = 0300h, DX = 1: there is an HMA); 01h/02h request and release the
// HMA; 03h/04h global and 05h/06h local enabling and disabling of A20; 07h query A20;
// 08h free memory (AX = largest block, DX = total, in KiB); 09h allocate DX KiB (handle in DX);
// 0Ah free; 0Bh move (the 16-byte record at DS:SI); 0Ch lock (DX:BX = linear address);
// 0Dh unlock; 0Eh handle information; 0Fh reallocate to BX KiB; 10h/11h upper memory blocks
// (there are none).
//
// The move record: length (32 bits, even), source handle, source offset (32 bits), destination
// handle, destination offset. Handle 0 is conventional memory, its offset a real-mode address
// (offset in the low word, segment in the high word), which may reach into the HMA whatever
// the state of A20.

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace platform::drivers {

// Error codes of the XMS driver (BL).
namespace xms_error {
constexpr std::uint8_t kNotImplemented = 0x80;
constexpr std::uint8_t kA20Error = 0x82;
constexpr std::uint8_t kNoHma = 0x90;
constexpr std::uint8_t kHmaInUse = 0x91;
constexpr std::uint8_t kHmaNotAllocated = 0x93;
constexpr std::uint8_t kA20StillEnabled = 0x94;
constexpr std::uint8_t kAllAllocated = 0xA0;
constexpr std::uint8_t kNoHandles = 0xA1;
constexpr std::uint8_t kInvalidHandle = 0xA2;
constexpr std::uint8_t kInvalidSourceHandle = 0xA3;
constexpr std::uint8_t kInvalidSourceOffset = 0xA4;
constexpr std::uint8_t kInvalidDestinationHandle = 0xA5;
constexpr std::uint8_t kInvalidDestinationOffset = 0xA6;
constexpr std::uint8_t kInvalidLength = 0xA7;
constexpr std::uint8_t kInvalidOverlap = 0xA8;
constexpr std::uint8_t kNotLocked = 0xAA;
constexpr std::uint8_t kLocked = 0xAB;
constexpr std::uint8_t kLockOverflow = 0xAC;
constexpr std::uint8_t kNoUpperMemory = 0xB1;
constexpr std::uint8_t kInvalidUpperBlock = 0xB2;
} // namespace xms_error

class ExtendedMemory {
  public:
    static constexpr std::uint16_t kVersion = 0x0300;
    static constexpr std::uint16_t kRevision = 0x0100;
    static constexpr int kHandles = 32;
    // Extended memory blocks start above the HMA.
    static constexpr std::uint32_t kBase = 0x110000;

    ExtendedMemory(Machine& machine, std::uint32_t kb);
    ExtendedMemory(const ExtendedMemory&) = delete;
    ExtendedMemory& operator=(const ExtendedMemory&) = delete;

    FarPtr entry() const { return entry_; }
    std::uint32_t totalKb() const { return totalKb_; }

  private:
    struct Block {
        bool used = false;
        std::uint32_t startKb = 0; // from kBase
        std::uint32_t sizeKb = 0;
        std::uint8_t locks = 0;
    };
    // One side of a move: the bytes of a block, or conventional memory.
    struct Side {
        const Block* block = nullptr; // null: conventional memory
        std::uint32_t address = 0;    // offset in the block, or linear address
    };

    void service(Registers& r);
    void multiplex(Registers& r);
    void succeed(Registers& r) { r.ax = 1; }
    void fail(Registers& r, std::uint8_t error);

    void setA20();
    void disableA20(Registers& r);
    std::uint32_t largestFreeKb() const;
    std::uint32_t freeKb() const;
    // A free range of at least `kb` that does not overlap `except`, lowest first.
    bool findFree(std::uint32_t kb, const Block* except, std::uint32_t& startKb) const;
    Block* handleBlock(std::uint16_t handle);
    std::uint16_t handleOf(const Block& block) const;

    void allocate(Registers& r);
    void move(Registers& r);
    void reallocate(Registers& r);
    void handleInformation(Registers& r);
    std::uint8_t side(std::uint16_t handle, std::uint32_t offset, std::uint32_t length, bool source,
                      Side& out);
    std::uint8_t* bytes(const Block& block);

    Machine& machine_;
    std::uint32_t totalKb_;
    std::vector<std::uint8_t> memory_; // made on the first allocation
    std::vector<Block> blocks_;        // index + 1 is the handle
    FarPtr entry_;
    bool hmaInUse_ = false;
    bool globalA20_ = false;
    std::uint32_t localA20_ = 0;
};

} // namespace platform::drivers
