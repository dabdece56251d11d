#pragma once
// DOS: INT 20h and INT 21h over the machine's memory, drives on host directories, character
// devices, the memory arena, and programs. Its state that programs may look at is in memory,
// in the DOS data area (InDOS, the critical-error flag, the current PSP and DTA) and the list
// of lists; the rest (open files, drives) is on the host side.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/arena.h"
#include "platform/dos/devices.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/path.h"
#include "platform/dos/programs.h"
#include "platform/dos_interface/errors.h"
#include "platform/dos_interface/layout.h"
#include "platform/machine/machine.h"

namespace platform::dos {

struct DosDateTime {
    int year = 1994, month = 6, day = 15;
    int hour = 9, minute = 0, second = 0;
};

// A NetWare shell: it answers INT 21h functions E3h (the bindery access level, which tells
// whether it is logged in) and EFh (its drive flag table).
struct NetWareShell {
    bool loggedIn = false;
    std::string networkDrives; // drive letters mapped to the network ("F", "FG")
};

struct DosConfig {
    std::uint8_t versionMajor = 5;
    std::uint8_t versionMinor = 0;
    std::vector<DriveConfig> drives{DriveConfig{}};
    char currentDrive = 'C';
    // The root environment, which every program inherits unless its parent gives another.
    std::vector<std::string> environment{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "PROMPT=$P$G"};
    // Date and time at boot; unset: the host's local time.
    std::optional<DosDateTime> startTime;
    // Host files that receive the output of LPT1, LPT2 and LPT3 (PRN is LPT1). An empty path
    // means "printer-lpt<n>.txt" in the root directory of the first drive with a medium.
    std::array<std::filesystem::path, 3> printers;
    std::uint16_t files = 40; // open files at once, for all programs together
    // None by default: functions E3h and EFh are then unknown to DOS.
    std::optional<NetWareShell> netWare;
};

class Dos {
  public:
    static constexpr std::uint16_t kSegment = 0x0070;
    static constexpr std::uint16_t kDataAreaOffset = 0x0040;
    static constexpr std::uint16_t kListOfListsOffset = 0x0100;
    static constexpr std::uint16_t kConsoleHeaderOffset = 0x0180;
    static constexpr std::uint16_t kDpbOffset = 0x0200;
    static constexpr std::uint16_t kDriveFlagsOffset = 0x0780; // of the NetWare shell
    static constexpr std::uint16_t kFirstMcb = 0x00F0;
    // The root PSP stands for the system that starts programs; its block holds room for the
    // runner's requests and its stack.
    static constexpr std::uint16_t kRootParagraphs = 0x50;
    static constexpr std::uint16_t kRootScratch = 0x0100;
    static constexpr std::uint16_t kRootStackTop = 0x0500;

    Dos(Machine& machine, DosConfig config);
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;
    ~Dos();

    Machine& machine() { return machine_; }
    const DosConfig& config() const { return config_; }
    ProgramRegistry& programs() { return programs_; }
    Arena& arena() { return arena_; }

    DosDataArea dataArea() { return {machine_.memory(), FarPtr{kSegment, kDataAreaOffset}}; }
    ListOfLists listOfLists() { return {machine_.memory(), FarPtr{kSegment, kListOfListsOffset}}; }
    std::uint16_t rootPsp() const { return rootPsp_; }
    std::uint16_t currentPsp() { return dataArea().currentPsp(); }

    // Console output: host standard output until changed. The sink must outlive its use.
    void setConsoleOutput(ConsoleOutput* output);
    ConsoleOutput& consoleOutput() { return *console_; }

    // A character device of a driver loaded at boot; `header` is the driver's device header,
    // which joins the device chain after NUL (null: DOS keeps no header for it).
    void addDevice(std::unique_ptr<CharacterDevice> device, FarPtr header = {});

    // Where the output of LPT1, LPT2 or LPT3 (n = 1-3) goes; empty: nowhere.
    std::filesystem::path printerDestination(int n) const;

    // The NetWare shell, when there is one; a test logs it in or out while programs run.
    NetWareShell* netWare() { return config_.netWare ? &*config_.netWare : nullptr; }

    // How EXEC runs an executable host file that is not a registered program.
    void setHostProgramRunner(HostProgramRunner runner) { hostPrograms_ = std::move(runner); }

    HostDrive* drive(char letter);
    // The host object a DOS name stands for, resolved as DOS would for the current program.
    std::optional<std::filesystem::path> hostPath(std::string_view dosName);

    // The date and time DOS reports now (the boot time moved on by the machine's clock).
    DosDateTime now() const;

    // Starts a program from the root process, as a command processor would (INT 21h function
    // 4Bh, so that hooks see it), and returns its exit code (which function 4Dh still gives), or
    // the DOS error that kept it from starting. A machine fault passes through.
    std::variant<std::uint8_t, DosError> run(std::string_view program, std::string_view tail);

    void int21(Registers& r);

  private:
    // Bit 7 of an open mode: the file is not inherited by child programs.
    static constexpr std::uint8_t kNotInherited = 0x80;
    // Bits 0-2: the access.
    static constexpr std::uint8_t kAccessRead = 0;
    static constexpr std::uint8_t kAccessWrite = 1;
    static constexpr bool canRead(std::uint8_t mode) { return (mode & 0x07) != kAccessWrite; }
    static constexpr bool canWrite(std::uint8_t mode) { return (mode & 0x07) != kAccessRead; }

    // An open file or device; handles of programs refer to it by its number.
    struct OpenFile {
        CharacterDevice* device = nullptr;
        int fd = -1;
        HostDrive* drive = nullptr;
        std::filesystem::path host;
        DosPath path;
        std::uint32_t position = 0;
        std::uint8_t mode = 0; // the open mode: access, sharing, not inherited (bit 7)
        int references = 1;
        bool written = false;
        std::uint16_t deviceInfo = 0;
    };
    class ConsoleDevice;
    // Raises (or, with -1, lowers) InDOS for as long as it lives, on every way out.
    class InDosHold {
      public:
        InDosHold(Dos& dos, int delta) : dos_(dos), delta_(delta) { add(delta_); }
        ~InDosHold() { add(-delta_); }
        InDosHold(const InDosHold&) = delete;
        InDosHold& operator=(const InDosHold&) = delete;

      private:
        void add(int d) {
            auto area = dos_.dataArea();
            area.setInDos(static_cast<std::uint8_t>(area.inDos() + d));
        }
        Dos& dos_;
        int delta_;
    };

    // --- set-up ---
    void buildDataStructures();
    void createRootProcess();
    void installVectors();

    // --- results ---
    void succeed(Registers& r);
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

    // --- console ---
    std::uint16_t waitForKey(Registers& r);
    std::uint8_t readCharacter(Registers& r, bool honourBreak);
    void echo(std::string_view text);
    void writeConsole(std::span<const std::uint8_t> bytes);
    void readLine(Registers& r, FarPtr buffer);
    // A line typed at the keyboard; F1 copies a character of `recall`, the line before, and F3
    // the rest of it.
    std::string readConsoleLine(Registers& r, std::size_t max, std::string_view recall = {});
    // The open file behind handle 0 when it is not the console: the console input functions
    // read it instead of the keyboard.
    OpenFile* redirectedInput();
    // The next byte of redirected input; nothing at its end.
    std::optional<std::uint8_t> readInputByte(OpenFile& input);
    // A line of redirected input, up to a CR (and the LF after it), an LF or the end; what does
    // not fit in `max` is passed over.
    std::string readInputLine(OpenFile& input, std::size_t max);
    void breakPressed(Registers& r);
    // Acts on a Ctrl-Break that came in meanwhile.
    void checkBreak(Registers& r);
    // Output to the console device: acts on a Ctrl-C typed meanwhile that waits to be read, as
    // DOS's console does unless it is in raw mode. Other keys stay for the program.
    void checkConsoleCtrlC(Registers& r);
    void consoleFunction(Registers& r);

    // --- drives and files ---
    Canonical canonicalRules(bool wildcards = false);
    std::variant<DosPath, DosError> canonical(std::string_view name, bool wildcards = false);
    // The drive of a path, after waiting for it to be ready (a critical error when it is not).
    std::variant<HostDrive*, DosError> readyDrive(Registers& r, char letter, bool writing);
    CharacterDevice* deviceNamed(const DosPath& path);
    // The name at `at`, made canonical, on a ready drive, in a directory that exists; or
    // nothing, after failing the call. With wildcards the location is the directory's.
    struct Named {
        DosPath path;
        HostDrive* drive;
        HostDrive::Location location;
    };
    std::optional<Named> named(Registers& r, FarPtr at, bool writing, bool wildcards = false);
    // The same for DS:DX, which must name something that exists (else the call fails with
    // `missing`).
    std::optional<Named> existing(Registers& r, bool writing, DosError missing);
    // Gives the current program a handle on the open file, or fails the call.
    void handOut(Registers& r, std::uint8_t number, OpenFile file);
    // The open file behind the handle in BX, or null after failing the call.
    OpenFile* handleFile(Registers& r);
    std::uint8_t criticalError(Registers& r, std::uint8_t drive, bool writing,
                               std::uint8_t errorCode);
    std::optional<std::uint8_t> newFileNumber();
    std::variant<std::uint16_t, DosError> newHandle(std::uint8_t file);
    OpenFile* fileOf(std::uint16_t handle);
    void releaseFile(std::uint8_t file);
    void closeHandle(std::uint16_t psp, std::uint16_t handle);

    void createFile(Registers& r, bool mustBeNew);
    void openFile(Registers& r);
    void closeFile(Registers& r);
    void readFile(Registers& r);
    void writeFile(Registers& r);
    void deleteFile(Registers& r);
    void seekFile(Registers& r);
    void fileAttributes(Registers& r);
    void ioctl(Registers& r);
    void duplicateHandle(Registers& r);
    void forceDuplicateHandle(Registers& r);
    void renameFile(Registers& r);
    void fileTime(Registers& r);
    void makeDirectory(Registers& r);
    void removeDirectory(Registers& r);
    void changeDirectory(Registers& r);
    void currentDirectory(Registers& r);
    void freeSpace(Registers& r);
    void driveParameterBlock(Registers& r);
    // INT 25h and 26h: absolute sectors, which no drive of this DOS has.
    void absoluteDisk(Registers& r);
    void netWareShell(Registers& r);
    void findFirst(Registers& r);
    void findNext(Registers& r);
    bool findFrom(FindData data, HostDrive& drive, const DosPath& directory);
    DosError missingDirectory(HostDrive& drive, const DosPath& directory);
    // Whether a handle operation may go on: its drive is ready, or became ready.
    bool fileDriveReady(Registers& r, const OpenFile& file, bool writing);
    void trueName(Registers& r);
    void parseFileName(Registers& r);

    // --- memory and programs ---
    void allocateMemory(Registers& r);
    void freeMemory(Registers& r);
    void resizeMemory(Registers& r);
    void exec(Registers& r);
    // EXEC of an executable host file; false when the name is none.
    bool execHostProgram(Registers& r, const Named& target);
    // EXEC of a host program registered by the name (ProgramRegistry::addHost) where the drive
    // has no file of that name; false when none is.
    bool execRegisteredHostProgram(Registers& r, const Named& target);
    [[noreturn]] void terminate(std::uint8_t exitCode, TerminationType type,
                                std::uint16_t keepParagraphs = 0);
    void endProgram(const ProgramEnd& end);
    std::variant<std::uint16_t, DosError> buildEnvironment(std::uint16_t source,
                                                           const std::string& programPath);
    void freeBlocksOf(std::uint16_t psp);

    Machine& machine_;
    DosConfig config_;
    ProgramRegistry programs_;
    Arena arena_;
    std::vector<std::unique_ptr<HostDrive>> drives_; // index: drive letter - 'A'
    std::array<std::vector<std::string>, 26> currentDirectories_;
    std::vector<std::unique_ptr<CharacterDevice>> devices_;
    std::vector<std::optional<OpenFile>> files_;
    std::vector<DosPath> searchedDirectories_;
    HostConsoleOutput hostConsole_;
    ConsoleOutput* console_ = &hostConsole_;
    std::vector<std::uint8_t> consoleLine_; // cooked input not yet read through a handle
    std::optional<std::uint8_t> pendingScanCode_;
    bool breakPending_ = false; // Ctrl-Break was pressed (INT 1Bh) and not yet acted on
    std::uint16_t rootPsp_ = 0;
    std::vector<std::uint16_t> running_; // PSPs of the programs EXEC is running, innermost last
    std::chrono::seconds timeOffset_{0}; // set by functions 2Bh and 2Dh
    std::int64_t bootSeconds_ = 0;
    HostProgramRunner hostPrograms_ = runHostProgram;
};

} // namespace platform::dos
