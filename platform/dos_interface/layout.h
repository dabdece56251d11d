#pragma once
// Typed views over the structures DOS keeps in memory: the program segment prefix, memory
// control blocks, the find data in a DTA, the list of lists, the DOS data area with InDOS and
// the critical-error flag, and drive parameter blocks. Each field has a name and a fixed
// offset; programs read and write the same bytes at those offsets.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/address.h"
#include "platform/machine/memory.h"

namespace platform::dos {

// A structure at a fixed address in machine memory.
class MemoryView {
  public:
    MemoryView(Memory& memory, FarPtr base) : memory_(&memory), base_(base) {}
    FarPtr address() const { return base_; }

  protected:
    std::uint8_t byte(std::uint16_t offset) const { return memory_->read8(base_ + offset); }
    void setByte(std::uint16_t offset, std::uint8_t v) { memory_->write8(base_ + offset, v); }
    std::uint16_t word(std::uint16_t offset) const { return memory_->read16(base_ + offset); }
    void setWord(std::uint16_t offset, std::uint16_t v) { memory_->write16(base_ + offset, v); }
    std::uint32_t dword(std::uint16_t offset) const { return memory_->read32(base_ + offset); }
    void setDword(std::uint16_t offset, std::uint32_t v) { memory_->write32(base_ + offset, v); }
    FarPtr farPtr(std::uint16_t offset) const { return memory_->readFar(base_ + offset); }
    void setFarPtr(std::uint16_t offset, FarPtr v) { memory_->writeFar(base_ + offset, v); }
    // `length` bytes, up to the first zero byte.
    std::string text(std::uint16_t offset, std::uint16_t length) const;
    // Writes `s` cut to `length` bytes and pads with `pad`.
    void setText(std::uint16_t offset, std::uint16_t length, std::string_view s,
                 std::uint8_t pad = 0);

    Memory* memory_;
    FarPtr base_;
};

// Program segment prefix: the 256 bytes in front of every program.
class Psp : public MemoryView {
  public:
    static constexpr std::uint16_t kSize = 0x100;
    static constexpr std::uint16_t kExitCall = 0x00;             // INT 20h
    static constexpr std::uint16_t kTopOfMemory = 0x02;          // first segment after the block
    static constexpr std::uint16_t kTerminateAddress = 0x0A;     // INT 22h at load
    static constexpr std::uint16_t kBreakAddress = 0x0E;         // INT 23h at load
    static constexpr std::uint16_t kCriticalErrorAddress = 0x12; // INT 24h at load
    static constexpr std::uint16_t kParent = 0x16;
    static constexpr std::uint16_t kHandleTable = 0x18; // 20 bytes, FFh = free
    static constexpr std::uint16_t kEnvironment = 0x2C;
    static constexpr std::uint16_t kStackAtCall = 0x2E; // SS:SP at the last INT 21h call
    static constexpr std::uint16_t kHandleCount = 0x32;
    static constexpr std::uint16_t kHandleTablePointer = 0x34;
    static constexpr std::uint16_t kPreviousPsp = 0x38;
    static constexpr std::uint16_t kDosVersion = 0x40;
    static constexpr std::uint16_t kDosCall = 0x50; // INT 21h, RETF
    static constexpr std::uint16_t kFcb1 = 0x5C;
    static constexpr std::uint16_t kFcb2 = 0x6C;
    static constexpr std::uint16_t kCommandTail = 0x80; // length byte, text, CR; default DTA
    static constexpr std::uint16_t kHandles = 20;
    static constexpr std::uint8_t kFreeHandle = 0xFF;

    Psp(Memory& memory, std::uint16_t segment) : MemoryView(memory, FarPtr{segment, 0}) {}
    std::uint16_t segment() const { return base_.segment; }

    std::uint16_t topOfMemory() const { return word(kTopOfMemory); }
    void setTopOfMemory(std::uint16_t v) { setWord(kTopOfMemory, v); }
    FarPtr terminateAddress() const { return farPtr(kTerminateAddress); }
    void setTerminateAddress(FarPtr v) { setFarPtr(kTerminateAddress, v); }
    FarPtr breakAddress() const { return farPtr(kBreakAddress); }
    void setBreakAddress(FarPtr v) { setFarPtr(kBreakAddress, v); }
    FarPtr criticalErrorAddress() const { return farPtr(kCriticalErrorAddress); }
    void setCriticalErrorAddress(FarPtr v) { setFarPtr(kCriticalErrorAddress, v); }
    std::uint16_t parent() const { return word(kParent); }
    void setParent(std::uint16_t v) { setWord(kParent, v); }
    std::uint16_t environment() const { return word(kEnvironment); }
    void setEnvironment(std::uint16_t v) { setWord(kEnvironment, v); }
    FarPtr stackAtCall() const { return farPtr(kStackAtCall); }
    void setStackAtCall(FarPtr v) { setFarPtr(kStackAtCall, v); }
    std::uint16_t handleCount() const { return word(kHandleCount); }
    FarPtr handleTable() const { return farPtr(kHandleTablePointer); }
    // The open-file number behind a handle, kFreeHandle when the handle is not open.
    std::uint8_t handle(std::uint16_t h) const;
    void setHandle(std::uint16_t h, std::uint8_t file);
    std::uint16_t dosVersion() const { return word(kDosVersion); }
    // The command tail without its length byte and CR.
    std::string commandTail() const;
    void setCommandTail(std::string_view tail);

    // A new PSP: the fixed code bytes, an empty handle table of 20 entries and the given tail.
    void initialise(std::uint16_t topOfMemory, std::uint16_t parent, std::uint16_t environment,
                    std::uint16_t dosVersion);
};

// Memory control block: the paragraph in front of every block of the memory arena.
class Mcb : public MemoryView {
  public:
    static constexpr std::uint16_t kType = 0x00;  // 'M', or 'Z' for the last block
    static constexpr std::uint16_t kOwner = 0x01; // PSP of the owner, 0 = free, 8 = DOS
    static constexpr std::uint16_t kSize = 0x03;  // paragraphs, not counting the MCB
    static constexpr std::uint16_t kName = 0x08;  // program name, 8 bytes
    static constexpr std::uint8_t kMiddle = 0x4D;
    static constexpr std::uint8_t kLast = 0x5A;
    static constexpr std::uint16_t kFree = 0x0000;
    static constexpr std::uint16_t kDosOwner = 0x0008;

    Mcb(Memory& memory, std::uint16_t segment) : MemoryView(memory, FarPtr{segment, 0}) {}
    std::uint16_t segment() const { return base_.segment; }
    // The first paragraph of the block itself.
    std::uint16_t block() const { return static_cast<std::uint16_t>(base_.segment + 1); }
    std::uint16_t next() const { return static_cast<std::uint16_t>(base_.segment + 1 + size()); }

    std::uint8_t type() const { return byte(kType); }
    void setType(std::uint8_t v) { setByte(kType, v); }
    bool valid() const { return type() == kMiddle || type() == kLast; }
    bool last() const { return type() == kLast; }
    std::uint16_t owner() const { return word(kOwner); }
    void setOwner(std::uint16_t v) { setWord(kOwner, v); }
    bool free() const { return owner() == kFree; }
    std::uint16_t size() const { return word(kSize); }
    void setSize(std::uint16_t v) { setWord(kSize, v); }
    std::string name() const { return text(kName, 8); }
    void setName(std::string_view v) { setText(kName, 8, v); }
};

// What find first and find next leave in the DTA. The first 21 bytes are DOS's own: they
// carry the search on from one call to the next.
class FindData : public MemoryView {
  public:
    static constexpr std::uint16_t kDrive = 0x00;   // search drive, 1 = A:
    static constexpr std::uint16_t kPattern = 0x01; // 11 bytes, blank-padded name and extension
    static constexpr std::uint16_t kSearchAttributes = 0x0C;
    static constexpr std::uint16_t kEntryIndex = 0x0D; // the next directory entry to look at
    static constexpr std::uint16_t kDirectory = 0x0F;  // which directory is searched
    static constexpr std::uint16_t kAttributes = 0x15;
    static constexpr std::uint16_t kTime = 0x16;
    static constexpr std::uint16_t kDate = 0x18;
    static constexpr std::uint16_t kFileSize = 0x1A;
    static constexpr std::uint16_t kName = 0x1E; // 13 bytes, zero-terminated
    static constexpr std::uint16_t kSize = 0x2B;

    FindData(Memory& memory, FarPtr at) : MemoryView(memory, at) {}

    std::uint8_t drive() const { return byte(kDrive); }
    void setDrive(std::uint8_t v) { setByte(kDrive, v); }
    std::string pattern() const { return text(kPattern, 11); }
    void setPattern(std::string_view v) { setText(kPattern, 11, v, ' '); }
    std::uint8_t searchAttributes() const { return byte(kSearchAttributes); }
    void setSearchAttributes(std::uint8_t v) { setByte(kSearchAttributes, v); }
    std::uint16_t entryIndex() const { return word(kEntryIndex); }
    void setEntryIndex(std::uint16_t v) { setWord(kEntryIndex, v); }
    std::uint16_t directory() const { return word(kDirectory); }
    void setDirectory(std::uint16_t v) { setWord(kDirectory, v); }
    std::uint8_t attributes() const { return byte(kAttributes); }
    void setAttributes(std::uint8_t v) { setByte(kAttributes, v); }
    std::uint16_t time() const { return word(kTime); }
    void setTime(std::uint16_t v) { setWord(kTime, v); }
    std::uint16_t date() const { return word(kDate); }
    void setDate(std::uint16_t v) { setWord(kDate, v); }
    std::uint32_t fileSize() const { return dword(kFileSize); }
    void setFileSize(std::uint32_t v) { setDword(kFileSize, v); }
    std::string name() const { return text(kName, 13); }
    void setName(std::string_view v) { setText(kName, 13, v); }
};

// The DOS data area: the state a resident program looks at before it calls DOS. Function 34h
// returns the address of `inDos`; the critical-error flag is the byte before it.
class DosDataArea : public MemoryView {
  public:
    static constexpr std::uint16_t kCriticalError = 0x00;
    static constexpr std::uint16_t kInDos = 0x01;
    static constexpr std::uint16_t kErrorDrive = 0x02;
    static constexpr std::uint16_t kErrorLocus = 0x03;
    static constexpr std::uint16_t kExtendedError = 0x04;
    static constexpr std::uint16_t kErrorAction = 0x06;
    static constexpr std::uint16_t kErrorClass = 0x07;
    static constexpr std::uint16_t kErrorPointer = 0x08;
    static constexpr std::uint16_t kDta = 0x0C;
    static constexpr std::uint16_t kCurrentPsp = 0x10;
    static constexpr std::uint16_t kReturnCode = 0x14;   // exit code, termination type
    static constexpr std::uint16_t kCurrentDrive = 0x16; // 0 = A:
    static constexpr std::uint16_t kBreakFlag = 0x17;
    static constexpr std::uint16_t kSize = 0x20;

    DosDataArea(Memory& memory, FarPtr at) : MemoryView(memory, at) {}

    std::uint8_t criticalError() const { return byte(kCriticalError); }
    void setCriticalError(std::uint8_t v) { setByte(kCriticalError, v); }
    std::uint8_t inDos() const { return byte(kInDos); }
    void setInDos(std::uint8_t v) { setByte(kInDos, v); }
    FarPtr inDosAddress() const { return base_ + kInDos; }
    std::uint8_t errorDrive() const { return byte(kErrorDrive); }
    void setErrorDrive(std::uint8_t v) { setByte(kErrorDrive, v); }
    std::uint8_t errorLocus() const { return byte(kErrorLocus); }
    void setErrorLocus(std::uint8_t v) { setByte(kErrorLocus, v); }
    std::uint16_t extendedError() const { return word(kExtendedError); }
    void setExtendedError(std::uint16_t v) { setWord(kExtendedError, v); }
    std::uint8_t errorAction() const { return byte(kErrorAction); }
    void setErrorAction(std::uint8_t v) { setByte(kErrorAction, v); }
    std::uint8_t errorClass() const { return byte(kErrorClass); }
    void setErrorClass(std::uint8_t v) { setByte(kErrorClass, v); }
    FarPtr dta() const { return farPtr(kDta); }
    void setDta(FarPtr v) { setFarPtr(kDta, v); }
    std::uint16_t currentPsp() const { return word(kCurrentPsp); }
    void setCurrentPsp(std::uint16_t v) { setWord(kCurrentPsp, v); }
    std::uint16_t returnCode() const { return word(kReturnCode); }
    void setReturnCode(std::uint16_t v) { setWord(kReturnCode, v); }
    std::uint8_t currentDrive() const { return byte(kCurrentDrive); }
    void setCurrentDrive(std::uint8_t v) { setByte(kCurrentDrive, v); }
    bool breakChecking() const { return byte(kBreakFlag) != 0; }
    void setBreakChecking(bool v) { setByte(kBreakFlag, v ? 1 : 0); }
};

// The list of lists (function 52h). The word in front of it is the segment of the first MCB.
class ListOfLists : public MemoryView {
  public:
    static constexpr std::int16_t kFirstMcb = -2;
    static constexpr std::uint16_t kFirstDpb = 0x00;
    static constexpr std::uint16_t kFirstFileTable = 0x04;
    static constexpr std::uint16_t kClockDevice = 0x08;
    static constexpr std::uint16_t kConsoleDevice = 0x0C;
    static constexpr std::uint16_t kMaxSectorBytes = 0x10;
    static constexpr std::uint16_t kCurrentDirectories = 0x16;
    static constexpr std::uint16_t kBlockDevices = 0x20;
    static constexpr std::uint16_t kLastDrive = 0x21;
    static constexpr std::uint16_t kNulDevice = 0x22; // an 18-byte device header
    static constexpr std::uint16_t kSize = 0x40;

    ListOfLists(Memory& memory, FarPtr at) : MemoryView(memory, at) {}

    std::uint16_t firstMcb() const { return memory_->read16(base_.linear() - 2); }
    void setFirstMcb(std::uint16_t v) { memory_->write16(base_.linear() - 2, v); }
    FarPtr firstDpb() const { return farPtr(kFirstDpb); }
    void setFirstDpb(FarPtr v) { setFarPtr(kFirstDpb, v); }
    FarPtr firstFileTable() const { return farPtr(kFirstFileTable); }
    void setFirstFileTable(FarPtr v) { setFarPtr(kFirstFileTable, v); }
    FarPtr clockDevice() const { return farPtr(kClockDevice); }
    void setClockDevice(FarPtr v) { setFarPtr(kClockDevice, v); }
    FarPtr consoleDevice() const { return farPtr(kConsoleDevice); }
    void setConsoleDevice(FarPtr v) { setFarPtr(kConsoleDevice, v); }
    std::uint16_t maxSectorBytes() const { return word(kMaxSectorBytes); }
    void setMaxSectorBytes(std::uint16_t v) { setWord(kMaxSectorBytes, v); }
    FarPtr currentDirectories() const { return farPtr(kCurrentDirectories); }
    void setCurrentDirectories(FarPtr v) { setFarPtr(kCurrentDirectories, v); }
    std::uint8_t blockDevices() const { return byte(kBlockDevices); }
    void setBlockDevices(std::uint8_t v) { setByte(kBlockDevices, v); }
    std::uint8_t lastDrive() const { return byte(kLastDrive); }
    void setLastDrive(std::uint8_t v) { setByte(kLastDrive, v); }
    FarPtr nulDevice() const { return base_ + kNulDevice; }
};

// A character device header, as the device chain links them.
class DeviceHeader : public MemoryView {
  public:
    static constexpr std::uint16_t kNext = 0x00;
    static constexpr std::uint16_t kAttributes = 0x04;
    static constexpr std::uint16_t kName = 0x0A; // 8 bytes, blank-padded
    static constexpr std::uint16_t kSize = 0x12;

    DeviceHeader(Memory& memory, FarPtr at) : MemoryView(memory, at) {}
    FarPtr next() const { return farPtr(kNext); }
    void setNext(FarPtr v) { setFarPtr(kNext, v); }
    std::uint16_t attributes() const { return word(kAttributes); }
    void setAttributes(std::uint16_t v) { setWord(kAttributes, v); }
    std::string name() const { return text(kName, 8); }
    void setName(std::string_view v) { setText(kName, 8, v, ' '); }
};

// Drive parameter block (function 32h), in the layout of DOS 4 and later.
class DriveParameterBlock : public MemoryView {
  public:
    static constexpr std::uint16_t kDrive = 0x00; // 0 = A:
    static constexpr std::uint16_t kUnit = 0x01;
    static constexpr std::uint16_t kBytesPerSector = 0x02;
    static constexpr std::uint16_t kClusterMask = 0x04; // sectors per cluster - 1
    static constexpr std::uint16_t kClusterShift = 0x05;
    static constexpr std::uint16_t kReservedSectors = 0x06;
    static constexpr std::uint16_t kFatCount = 0x08;
    static constexpr std::uint16_t kRootEntries = 0x09;
    static constexpr std::uint16_t kFirstDataSector = 0x0B;
    static constexpr std::uint16_t kHighestCluster = 0x0D;
    static constexpr std::uint16_t kSectorsPerFat = 0x0F;
    static constexpr std::uint16_t kFirstDirectorySector = 0x11;
    static constexpr std::uint16_t kDevice = 0x13;
    static constexpr std::uint16_t kMedia = 0x17;
    static constexpr std::uint16_t kAccessed = 0x18;
    static constexpr std::uint16_t kNext = 0x19;
    static constexpr std::uint16_t kFreeSearchStart = 0x1D;
    static constexpr std::uint16_t kFreeClusters = 0x1F;
    static constexpr std::uint16_t kSize = 0x21;

    DriveParameterBlock(Memory& memory, FarPtr at) : MemoryView(memory, at) {}
    std::uint8_t drive() const { return byte(kDrive); }
    void setDrive(std::uint8_t v) { setByte(kDrive, v); }
    void setUnit(std::uint8_t v) { setByte(kUnit, v); }
    std::uint16_t bytesPerSector() const { return word(kBytesPerSector); }
    void setBytesPerSector(std::uint16_t v) { setWord(kBytesPerSector, v); }
    std::uint8_t clusterMask() const { return byte(kClusterMask); }
    void setClusterMask(std::uint8_t v) { setByte(kClusterMask, v); }
    void setClusterShift(std::uint8_t v) { setByte(kClusterShift, v); }
    void setReservedSectors(std::uint16_t v) { setWord(kReservedSectors, v); }
    std::uint8_t fatCount() const { return byte(kFatCount); }
    void setFatCount(std::uint8_t v) { setByte(kFatCount, v); }
    void setRootEntries(std::uint16_t v) { setWord(kRootEntries, v); }
    void setFirstDataSector(std::uint16_t v) { setWord(kFirstDataSector, v); }
    std::uint16_t highestCluster() const { return word(kHighestCluster); }
    void setHighestCluster(std::uint16_t v) { setWord(kHighestCluster, v); }
    std::uint16_t sectorsPerFat() const { return word(kSectorsPerFat); }
    void setSectorsPerFat(std::uint16_t v) { setWord(kSectorsPerFat, v); }
    void setFirstDirectorySector(std::uint16_t v) { setWord(kFirstDirectorySector, v); }
    std::uint8_t media() const { return byte(kMedia); }
    void setMedia(std::uint8_t v) { setByte(kMedia, v); }
    void setAccessed(std::uint8_t v) { setByte(kAccessed, v); }
    FarPtr next() const { return farPtr(kNext); }
    void setNext(FarPtr v) { setFarPtr(kNext, v); }
    void setFreeClusters(std::uint16_t v) { setWord(kFreeClusters, v); }
};

// The environment block: NAME=value strings, an empty string, then (DOS 3 and later) a word
// count of 1 and the program's full name.
std::string environmentVariable(const Memory& memory, std::uint16_t segment, std::string_view name);
// The strings of an environment block, without the program name after them.
std::string environmentStrings(const Memory& memory, std::uint16_t segment);
std::string readAsciiz(const Memory& memory, FarPtr at, std::size_t max = 128);
// The command tail a length byte at `tail` introduces (null: none), without its CR.
std::string readCommandTail(const Memory& memory, FarPtr tail);
void writeAsciiz(Memory& memory, FarPtr at, std::string_view s);

} // namespace platform::dos
