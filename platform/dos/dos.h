#pragma once
// DOS: INT 20h and INT 21h over the machine's memory, drives on host directories, character
// devices, the memory arena, and programs. Its state that programs may look at is in memory,
// in the DOS data area (InDOS, the critical-error flag, the current PSP and DTA) and the list
// of lists; the rest (open files, drives) is on the host side.
//
// It is made of parts, each with its own state: the console, the file system (drives, names,
// devices), the file table (handles) and process control (memory, programs). `Dos` owns and
// wires them, installs the interrupt vectors and dispatches INT 21h by a table of functions.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dos/arena.h"
#include "platform/dos/clock.h"
#include "platform/dos/console.h"
#include "platform/dos/devices.h"
#include "platform/dos/file_system.h"
#include "platform/dos/file_table.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/part.h"
#include "platform/dos/path.h"
#include "platform/dos/process_control.h"
#include "platform/dos/programs.h"
#include "platform/dos_interface/errors.h"
#include "platform/dos_interface/layout.h"
#include "platform/machine/machine.h"

namespace platform::dos {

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

class Dos : public DosPart {
  public:
    static constexpr std::uint16_t kSegment = system_area::kSegment;
    static constexpr std::uint16_t kDataAreaOffset = system_area::kDataAreaOffset;
    static constexpr std::uint16_t kListOfListsOffset = system_area::kListOfListsOffset;
    static constexpr std::uint16_t kConsoleHeaderOffset = system_area::kConsoleHeaderOffset;
    static constexpr std::uint16_t kDpbOffset = system_area::kDpbOffset;
    static constexpr std::uint16_t kDriveFlagsOffset = system_area::kDriveFlagsOffset;
    static constexpr std::uint16_t kFirstMcb = system_area::kFirstMcb;
    static constexpr std::uint16_t kRootParagraphs = ProcessControl::kRootParagraphs;
    static constexpr std::uint16_t kRootScratch = ProcessControl::kRootScratch;
    static constexpr std::uint16_t kRootStackTop = ProcessControl::kRootStackTop;

    Dos(Machine& machine, DosConfig config);

    Machine& machine() { return machine_; }
    const DosConfig& config() const { return config_; }
    ProgramRegistry& programs() { return processes_.programs(); }
    Arena& arena() { return processes_.arena(); }
    std::uint16_t rootPsp() const { return processes_.rootPsp(); }

    // Console output: host standard output until changed. The sink must outlive its use.
    void setConsoleOutput(ConsoleOutput* output) { console_.setOutput(output); }
    ConsoleOutput& consoleOutput() { return console_.output(); }

    // A character device of a driver loaded at boot; `header` is the driver's device header,
    // which joins the device chain after NUL (null: DOS keeps no header for it).
    void addDevice(std::unique_ptr<CharacterDevice> device, FarPtr header = {});

    // Where the output of LPT1, LPT2 or LPT3 (n = 1-3) goes; empty: nowhere.
    std::filesystem::path printerDestination(int n) { return fileSystem_.printerDestination(n); }

    // The NetWare shell, when there is one; a test logs it in or out while programs run.
    NetWareShell* netWare() { return config_.netWare ? &*config_.netWare : nullptr; }

    // How EXEC runs an executable host file that is not a registered program; without a runner
    // EXEC finds no such file.
    void setHostProgramRunner(HostProgramRunner runner) {
        processes_.setHostProgramRunner(std::move(runner));
    }

    HostDrive* drive(char letter) { return fileSystem_.drive(letter); }
    // The host object a DOS name stands for, resolved as DOS would for the current program.
    std::optional<std::filesystem::path> hostPath(std::string_view dosName) {
        return fileSystem_.hostPath(dosName);
    }

    // The date and time DOS reports now (the boot time moved on by the machine's clock).
    DosDateTime now() const { return clock_.now(); }

    // Starts a program from the root process, as a command processor would (INT 21h function
    // 4Bh, so that hooks see it), and returns its exit code (which function 4Dh still gives), or
    // the DOS error that kept it from starting. A machine fault passes through.
    std::variant<std::uint8_t, DosError> run(std::string_view program, std::string_view tail) {
        return processes_.run(program, tail);
    }

    void int21(Registers& r);

    // How a function treats a Ctrl-Break that came in before it was called.
    enum class BreakCheck : std::uint8_t {
        Never,        // it ends the program, reads the keyboard raw, or sets the checking
        Always,       // a console function
        WhenChecking, // any other, while checking is on (function 33h)
    };
    // What INT 21h does before it carries out a function: raise InDOS (and note the caller's
    // stack in its PSP), and act on a Ctrl-Break.
    struct ServicePolicy {
        bool raisesInDos;
        BreakCheck breakCheck;
    };
    static ServicePolicy policy(std::uint8_t function);

  private:
    struct Service {
        std::uint8_t function;
        void (*handler)(Dos&, Registers&);
        ServicePolicy policy;
    };
    // The function's entry; functions DOS does not have share one.
    static const Service& service(std::uint8_t function);

    void buildDataStructures();
    void installVectors();

    void getDate(Registers& r);
    // Function 2Bh sets the date, 2Dh the time.
    void setDateOrTime(Registers& r);
    void getTime(Registers& r);
    void version(Registers& r);
    void breakSetting(Registers& r);
    void returnCode(Registers& r);
    void extendedError(Registers& r);
    void netWareShell(Registers& r);

    // The parts refer to each other; none uses another before all are constructed.
    DosConfig config_;
    DosClock clock_;
    ProcessControl processes_;
    FileSystem fileSystem_;
    Console console_;
    FileTable files_;
};

} // namespace platform::dos
