#pragma once
// The structures DOS keeps in memory, as tables of fields: the program segment prefix, memory
// control blocks, the find data in a DTA, the list of lists, the DOS data area with InDOS and
// the critical-error flag, and drive parameter blocks. Programs read and write the same bytes
// at the same offsets; the views' accessors are one-line uses of the fields.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/address.h"
#include "platform/machine/memory.h"
#include "platform/machine/view.h"

namespace platform::dos {

// --- Program segment prefix: the 256 bytes in front of every program ---
namespace psp_field {
inline constexpr Field<std::uint16_t> exitCall{0x00};    // CD 20: INT 20h
inline constexpr Field<std::uint16_t> topOfMemory{0x02}; // first segment after the block
inline constexpr Field<std::uint8_t> dispatcherCall{0x05};
inline constexpr Field<FarPtr> terminateAddress{0x0A};     // INT 22h at load
inline constexpr Field<FarPtr> breakAddress{0x0E};         // INT 23h at load
inline constexpr Field<FarPtr> criticalErrorAddress{0x12}; // INT 24h at load
inline constexpr Field<std::uint16_t> parent{0x16};
inline constexpr FieldArray<std::uint8_t, 20> handleTable{0x18}; // FFh = free
inline constexpr Field<std::uint16_t> environment{0x2C};
inline constexpr Field<FarPtr> stackAtCall{0x2E}; // SS:SP at the last INT 21h call
inline constexpr Field<std::uint16_t> handleCount{0x32};
inline constexpr Field<FarPtr> handleTablePointer{0x34};
inline constexpr Field<FarPtr> previousPsp{0x38};
inline constexpr Field<std::uint16_t> dosVersion{0x40};
inline constexpr Bytes dosCall{0x50, 3};       // INT 21h, RETF
inline constexpr Bytes fcb1Name{0x5D, 11};     // after the drive byte of the first FCB
inline constexpr Bytes fcb2Name{0x6D, 11};     // after the drive byte of the second FCB
inline constexpr Bytes commandTail{0x80, 128}; // length byte, text, CR; the default DTA
} // namespace psp_field

class Psp : public View {
  public:
    static constexpr std::uint16_t kSize = 0x100;
    static constexpr std::uint16_t kDosCall = psp_field::dosCall.offset;
    static constexpr std::uint16_t kFcb1 = 0x5C;
    static constexpr std::uint16_t kFcb2 = 0x6C;
    static constexpr std::uint16_t kCommandTail = psp_field::commandTail.offset;
    static constexpr std::uint16_t kHandles = psp_field::handleTable.size();
    static constexpr std::uint8_t kFreeHandle = 0xFF;

    Psp(Memory& memory, std::uint16_t segment) : View(memory, FarPtr{segment, 0}) {}
    std::uint16_t segment() const { return base().segment; }

    std::uint16_t topOfMemory() const { return get(psp_field::topOfMemory); }
    void setTopOfMemory(std::uint16_t v) { set(psp_field::topOfMemory, v); }
    FarPtr terminateAddress() const { return get(psp_field::terminateAddress); }
    void setTerminateAddress(FarPtr v) { set(psp_field::terminateAddress, v); }
    FarPtr breakAddress() const { return get(psp_field::breakAddress); }
    void setBreakAddress(FarPtr v) { set(psp_field::breakAddress, v); }
    FarPtr criticalErrorAddress() const { return get(psp_field::criticalErrorAddress); }
    void setCriticalErrorAddress(FarPtr v) { set(psp_field::criticalErrorAddress, v); }
    std::uint16_t parent() const { return get(psp_field::parent); }
    void setParent(std::uint16_t v) { set(psp_field::parent, v); }
    std::uint16_t environment() const { return get(psp_field::environment); }
    void setEnvironment(std::uint16_t v) { set(psp_field::environment, v); }
    FarPtr stackAtCall() const { return get(psp_field::stackAtCall); }
    void setStackAtCall(FarPtr v) { set(psp_field::stackAtCall, v); }
    std::uint16_t handleCount() const { return get(psp_field::handleCount); }
    FarPtr handleTable() const { return get(psp_field::handleTablePointer); }
    // The open-file number behind a handle, kFreeHandle when the handle is not open.
    std::uint8_t handle(std::uint16_t h) const;
    void setHandle(std::uint16_t h, std::uint8_t file);
    std::uint16_t dosVersion() const { return get(psp_field::dosVersion); }
    // The command tail without its length byte and CR.
    std::string commandTail() const;
    void setCommandTail(std::string_view tail);

    // A new PSP: the fixed code bytes, an empty handle table of 20 entries and the given tail.
    void initialise(std::uint16_t topOfMemory, std::uint16_t parent, std::uint16_t environment,
                    std::uint16_t dosVersion);
};

// --- Memory control block: the paragraph in front of every block of the memory arena ---
namespace mcb_field {
inline constexpr Field<std::uint8_t> type{0x00};   // 'M', or 'Z' for the last block
inline constexpr Field<std::uint16_t> owner{0x01}; // PSP of the owner, 0 = free, 8 = DOS
inline constexpr Field<std::uint16_t> size{0x03};  // paragraphs, not counting the MCB
inline constexpr Bytes name{0x08, 8};              // program name
} // namespace mcb_field

class Mcb : public View {
  public:
    static constexpr std::uint8_t kMiddle = 0x4D;
    static constexpr std::uint8_t kLast = 0x5A;
    static constexpr std::uint16_t kFree = 0x0000;
    static constexpr std::uint16_t kDosOwner = 0x0008;

    Mcb(Memory& memory, std::uint16_t segment) : View(memory, FarPtr{segment, 0}) {}
    std::uint16_t segment() const { return base().segment; }
    // The first paragraph of the block itself.
    std::uint16_t block() const { return static_cast<std::uint16_t>(segment() + 1); }
    std::uint16_t next() const { return static_cast<std::uint16_t>(segment() + 1 + size()); }

    std::uint8_t type() const { return get(mcb_field::type); }
    void setType(std::uint8_t v) { set(mcb_field::type, v); }
    bool valid() const { return type() == kMiddle || type() == kLast; }
    bool last() const { return type() == kLast; }
    std::uint16_t owner() const { return get(mcb_field::owner); }
    void setOwner(std::uint16_t v) { set(mcb_field::owner, v); }
    bool free() const { return owner() == kFree; }
    std::uint16_t size() const { return get(mcb_field::size); }
    void setSize(std::uint16_t v) { set(mcb_field::size, v); }
    std::string name() const { return text(mcb_field::name); }
    void setName(std::string_view v) { setText(mcb_field::name, v); }
};

// --- What find first and find next leave in the DTA ---
// The first 21 bytes are DOS's own: they carry the search on from one call to the next.
namespace find_field {
inline constexpr Field<std::uint8_t> drive{0x00}; // search drive, 1 = A:
inline constexpr Bytes pattern{0x01, 11};         // blank-padded name and extension
inline constexpr Field<std::uint8_t> searchAttributes{0x0C};
inline constexpr Field<std::uint16_t> entryIndex{0x0D}; // the next directory entry to look at
inline constexpr Field<std::uint16_t> directory{0x0F};  // which directory is searched
inline constexpr Field<std::uint8_t> attributes{0x15};
inline constexpr Field<std::uint16_t> time{0x16};
inline constexpr Field<std::uint16_t> date{0x18};
inline constexpr Field<std::uint32_t> fileSize{0x1A};
inline constexpr Bytes name{0x1E, 13}; // zero-terminated
} // namespace find_field

class FindData : public View {
  public:
    static constexpr std::uint16_t kSize = 0x2B;

    using View::View;

    std::uint8_t drive() const { return get(find_field::drive); }
    void setDrive(std::uint8_t v) { set(find_field::drive, v); }
    std::string pattern() const { return text(find_field::pattern); }
    void setPattern(std::string_view v) { setText(find_field::pattern, v, ' '); }
    std::uint8_t searchAttributes() const { return get(find_field::searchAttributes); }
    void setSearchAttributes(std::uint8_t v) { set(find_field::searchAttributes, v); }
    std::uint16_t entryIndex() const { return get(find_field::entryIndex); }
    void setEntryIndex(std::uint16_t v) { set(find_field::entryIndex, v); }
    std::uint16_t directory() const { return get(find_field::directory); }
    void setDirectory(std::uint16_t v) { set(find_field::directory, v); }
    std::uint8_t attributes() const { return get(find_field::attributes); }
    void setAttributes(std::uint8_t v) { set(find_field::attributes, v); }
    std::uint16_t time() const { return get(find_field::time); }
    void setTime(std::uint16_t v) { set(find_field::time, v); }
    std::uint16_t date() const { return get(find_field::date); }
    void setDate(std::uint16_t v) { set(find_field::date, v); }
    std::uint32_t fileSize() const { return get(find_field::fileSize); }
    void setFileSize(std::uint32_t v) { set(find_field::fileSize, v); }
    std::string name() const { return text(find_field::name); }
    void setName(std::string_view v) { setText(find_field::name, v); }
};

// --- The DOS data area: the state a resident program looks at before it calls DOS ---
// Function 34h returns the address of `inDos`; the critical-error flag is the byte before it.
namespace dos_area_field {
inline constexpr Field<std::uint8_t> criticalError{0x00};
inline constexpr Field<std::uint8_t> inDos{0x01};
inline constexpr Field<std::uint8_t> errorDrive{0x02};
inline constexpr Field<std::uint8_t> errorLocus{0x03};
inline constexpr Field<std::uint16_t> extendedError{0x04};
inline constexpr Field<std::uint8_t> errorAction{0x06};
inline constexpr Field<std::uint8_t> errorClass{0x07};
inline constexpr Field<FarPtr> errorPointer{0x08};
inline constexpr Field<FarPtr> dta{0x0C};
inline constexpr Field<std::uint16_t> currentPsp{0x10};
inline constexpr Field<std::uint16_t> returnCode{0x14};  // exit code, termination type
inline constexpr Field<std::uint8_t> currentDrive{0x16}; // 0 = A:
inline constexpr Field<std::uint8_t> breakFlag{0x17};
} // namespace dos_area_field

class DosDataArea : public View {
  public:
    static constexpr std::uint16_t kSize = 0x20;

    using View::View;

    std::uint8_t criticalError() const { return get(dos_area_field::criticalError); }
    void setCriticalError(std::uint8_t v) { set(dos_area_field::criticalError, v); }
    std::uint8_t inDos() const { return get(dos_area_field::inDos); }
    void setInDos(std::uint8_t v) { set(dos_area_field::inDos, v); }
    FarPtr inDosAddress() const { return at(dos_area_field::inDos); }
    std::uint8_t errorDrive() const { return get(dos_area_field::errorDrive); }
    void setErrorDrive(std::uint8_t v) { set(dos_area_field::errorDrive, v); }
    std::uint8_t errorLocus() const { return get(dos_area_field::errorLocus); }
    void setErrorLocus(std::uint8_t v) { set(dos_area_field::errorLocus, v); }
    std::uint16_t extendedError() const { return get(dos_area_field::extendedError); }
    void setExtendedError(std::uint16_t v) { set(dos_area_field::extendedError, v); }
    std::uint8_t errorAction() const { return get(dos_area_field::errorAction); }
    void setErrorAction(std::uint8_t v) { set(dos_area_field::errorAction, v); }
    std::uint8_t errorClass() const { return get(dos_area_field::errorClass); }
    void setErrorClass(std::uint8_t v) { set(dos_area_field::errorClass, v); }
    FarPtr dta() const { return get(dos_area_field::dta); }
    void setDta(FarPtr v) { set(dos_area_field::dta, v); }
    std::uint16_t currentPsp() const { return get(dos_area_field::currentPsp); }
    void setCurrentPsp(std::uint16_t v) { set(dos_area_field::currentPsp, v); }
    std::uint16_t returnCode() const { return get(dos_area_field::returnCode); }
    void setReturnCode(std::uint16_t v) { set(dos_area_field::returnCode, v); }
    std::uint8_t currentDrive() const { return get(dos_area_field::currentDrive); }
    void setCurrentDrive(std::uint8_t v) { set(dos_area_field::currentDrive, v); }
    bool breakChecking() const { return flag(dos_area_field::breakFlag); }
    void setBreakChecking(bool v) { setFlag(dos_area_field::breakFlag, v); }
};

// --- The list of lists (function 52h) ---
namespace lol_field {
// The word in front of the list (offset -2 in its segment): the segment of the first MCB.
inline constexpr Field<std::uint16_t> firstMcb{0xFFFE};
inline constexpr Field<FarPtr> firstDpb{0x00};
inline constexpr Field<FarPtr> firstFileTable{0x04};
inline constexpr Field<FarPtr> clockDevice{0x08};
inline constexpr Field<FarPtr> consoleDevice{0x0C};
inline constexpr Field<std::uint16_t> maxSectorBytes{0x10};
inline constexpr Field<FarPtr> currentDirectories{0x16};
inline constexpr Field<std::uint8_t> blockDevices{0x20};
inline constexpr Field<std::uint8_t> lastDrive{0x21};
inline constexpr Bytes nulDevice{0x22, 18}; // a device header
} // namespace lol_field

class ListOfLists : public View {
  public:
    static constexpr std::uint16_t kSize = 0x40;

    using View::View;
    FarPtr address() const { return base(); }

    std::uint16_t firstMcb() const { return get(lol_field::firstMcb); }
    void setFirstMcb(std::uint16_t v) { set(lol_field::firstMcb, v); }
    FarPtr firstDpb() const { return get(lol_field::firstDpb); }
    void setFirstDpb(FarPtr v) { set(lol_field::firstDpb, v); }
    FarPtr firstFileTable() const { return get(lol_field::firstFileTable); }
    void setFirstFileTable(FarPtr v) { set(lol_field::firstFileTable, v); }
    FarPtr clockDevice() const { return get(lol_field::clockDevice); }
    void setClockDevice(FarPtr v) { set(lol_field::clockDevice, v); }
    FarPtr consoleDevice() const { return get(lol_field::consoleDevice); }
    void setConsoleDevice(FarPtr v) { set(lol_field::consoleDevice, v); }
    std::uint16_t maxSectorBytes() const { return get(lol_field::maxSectorBytes); }
    void setMaxSectorBytes(std::uint16_t v) { set(lol_field::maxSectorBytes, v); }
    FarPtr currentDirectories() const { return get(lol_field::currentDirectories); }
    void setCurrentDirectories(FarPtr v) { set(lol_field::currentDirectories, v); }
    std::uint8_t blockDevices() const { return get(lol_field::blockDevices); }
    void setBlockDevices(std::uint8_t v) { set(lol_field::blockDevices, v); }
    std::uint8_t lastDrive() const { return get(lol_field::lastDrive); }
    void setLastDrive(std::uint8_t v) { set(lol_field::lastDrive, v); }
    FarPtr nulDevice() const { return at(lol_field::nulDevice); }
};

// --- A character device header, as the device chain links them ---
namespace device_field {
inline constexpr Field<FarPtr> next{0x00};
inline constexpr Field<std::uint16_t> attributes{0x04};
inline constexpr Bytes name{0x0A, 8}; // blank-padded
} // namespace device_field

class DeviceHeader : public View {
  public:
    static constexpr std::uint16_t kSize = 0x12;

    using View::View;
    FarPtr next() const { return get(device_field::next); }
    void setNext(FarPtr v) { set(device_field::next, v); }
    std::uint16_t attributes() const { return get(device_field::attributes); }
    void setAttributes(std::uint16_t v) { set(device_field::attributes, v); }
    std::string name() const { return text(device_field::name); }
    void setName(std::string_view v) { setText(device_field::name, v, ' '); }
};

// --- Drive parameter block (function 32h), in the layout of DOS 4 and later ---
namespace dpb_field {
inline constexpr Field<std::uint8_t> drive{0x00}; // 0 = A:
inline constexpr Field<std::uint8_t> unit{0x01};
inline constexpr Field<std::uint16_t> bytesPerSector{0x02};
inline constexpr Field<std::uint8_t> clusterMask{0x04}; // sectors per cluster - 1
inline constexpr Field<std::uint8_t> clusterShift{0x05};
inline constexpr Field<std::uint16_t> reservedSectors{0x06};
inline constexpr Field<std::uint8_t> fatCount{0x08};
inline constexpr Field<std::uint16_t> rootEntries{0x09};
inline constexpr Field<std::uint16_t> firstDataSector{0x0B};
inline constexpr Field<std::uint16_t> highestCluster{0x0D};
inline constexpr Field<std::uint16_t> sectorsPerFat{0x0F}; // a byte before DOS 4
inline constexpr Field<std::uint16_t> firstDirectorySector{0x11};
inline constexpr Field<FarPtr> device{0x13};
inline constexpr Field<std::uint8_t> media{0x17};
inline constexpr Field<std::uint8_t> accessed{0x18};
inline constexpr Field<FarPtr> next{0x19};
inline constexpr Field<std::uint16_t> freeSearchStart{0x1D};
inline constexpr Field<std::uint16_t> freeClusters{0x1F};
// Before DOS 4 the sectors per FAT take one byte, so the fields after it sit one byte lower.
inline constexpr Field<std::uint8_t> sectorsPerFatBeforeDos4{0x0F};
inline constexpr Field<std::uint8_t> mediaBeforeDos4{0x16};
} // namespace dpb_field

class DriveParameterBlock : public View {
  public:
    static constexpr std::uint16_t kSize = 0x21;

    using View::View;
    std::uint8_t drive() const { return get(dpb_field::drive); }
    void setDrive(std::uint8_t v) { set(dpb_field::drive, v); }
    void setUnit(std::uint8_t v) { set(dpb_field::unit, v); }
    std::uint16_t bytesPerSector() const { return get(dpb_field::bytesPerSector); }
    void setBytesPerSector(std::uint16_t v) { set(dpb_field::bytesPerSector, v); }
    std::uint8_t clusterMask() const { return get(dpb_field::clusterMask); }
    void setClusterMask(std::uint8_t v) { set(dpb_field::clusterMask, v); }
    void setClusterShift(std::uint8_t v) { set(dpb_field::clusterShift, v); }
    void setReservedSectors(std::uint16_t v) { set(dpb_field::reservedSectors, v); }
    std::uint8_t fatCount() const { return get(dpb_field::fatCount); }
    void setFatCount(std::uint8_t v) { set(dpb_field::fatCount, v); }
    void setRootEntries(std::uint16_t v) { set(dpb_field::rootEntries, v); }
    void setFirstDataSector(std::uint16_t v) { set(dpb_field::firstDataSector, v); }
    std::uint16_t highestCluster() const { return get(dpb_field::highestCluster); }
    void setHighestCluster(std::uint16_t v) { set(dpb_field::highestCluster, v); }
    std::uint16_t sectorsPerFat() const { return get(dpb_field::sectorsPerFat); }
    void setSectorsPerFat(std::uint16_t v) { set(dpb_field::sectorsPerFat, v); }
    void setFirstDirectorySector(std::uint16_t v) { set(dpb_field::firstDirectorySector, v); }
    std::uint8_t media() const { return get(dpb_field::media); }
    void setMedia(std::uint8_t v) { set(dpb_field::media, v); }
    void setAccessed(std::uint8_t v) { set(dpb_field::accessed, v); }
    FarPtr next() const { return get(dpb_field::next); }
    void setNext(FarPtr v) { set(dpb_field::next, v); }
    void setFreeClusters(std::uint16_t v) { set(dpb_field::freeClusters, v); }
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
