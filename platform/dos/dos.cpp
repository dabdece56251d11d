/*
 * Builds the DOS kernel out of its parts: clock, process control, file system, console and file
 * table, which hold references to one another. Then it lays out DOS's data in memory, installs the
 * interrupt vectors and creates the root process. INT 21h calls go through a table of services
 * sorted by function number. Each service has a policy that says whether InDOS is raised and when
 * a pending Ctrl-Break is acted on. The date, time, version, break-setting, return-code,
 * extended-error and NetWare shell services are served here.
 */
#include "platform/dos/dos.h"

#include <algorithm>

#include "platform/dos/fcb_name.h"

namespace platform::dos {

// The file count is capped at 254. The body adds the standard devices, lays out memory and
// installs the vectors, and only then creates the root process.
Dos::Dos(Machine& machine, DosConfig config)
    : DosPart(machine), config_(std::move(config)), clock_(machine, config_.startTime),
      processes_(machine, *this, files_, fileSystem_),
      fileSystem_(machine, config_.drives, processes_), console_(machine, files_, processes_),
      files_(machine, std::min<std::uint16_t>(config_.files, 254), fileSystem_, console_, clock_) {
    fileSystem_.addStandardDevices(console_.newDevice(), config_.printers, config_.drives);
    buildDataStructures();
    installVectors();
    processes_.createRootProcess();
}

// Zeroes everything from DOS's segment up to the first memory control block, then fills in the
// list of lists. FFFF:FFFF marks a pointer with nothing behind it. The current drive is stored
// from 0, so 'C' becomes 2. The device chain starts at NUL, which leads to CON, which ends it.
void Dos::buildDataStructures() {
    Memory& m = machine_.memory();
    m.fill(FarPtr{kSegment, 0}.linear(), kFirstMcb * 16u - FarPtr{kSegment, 0}.linear(), 0);

    auto area = dataArea();
    area.setCurrentDrive(static_cast<std::uint8_t>(config_.currentDrive - 'A'));

    auto lol = listOfLists();
    lol.setFirstMcb(kFirstMcb);
    lol.setFirstFileTable(FarPtr{0xFFFF, 0xFFFF});
    lol.setClockDevice(FarPtr{0xFFFF, 0xFFFF});
    lol.setConsoleDevice(FarPtr{kSegment, kConsoleHeaderOffset});
    lol.setMaxSectorBytes(512);
    lol.setCurrentDirectories(FarPtr{0xFFFF, 0xFFFF});
    lol.setLastDrive(26);

    DeviceHeader nul(m, lol.nulDevice());
    nul.setNext(FarPtr{kSegment, kConsoleHeaderOffset});
    nul.setAttributes(0x8004);
    nul.setName("NUL");
    DeviceHeader con(m, FarPtr{kSegment, kConsoleHeaderOffset});
    con.setNext(FarPtr{0xFFFF, 0xFFFF});
    con.setAttributes(0x8013);
    con.setName("CON");

    fileSystem_.buildDriveParameterBlocks(FarPtr{kSegment, kDpbOffset});
}

void Dos::installVectors() {
    auto routine = [this](std::string name, auto fn, Return how = Return::IretResultFlags) {
        return machine_.addRomRoutine(std::move(name), std::move(fn), how);
    };
    // INT 20h ends the program with return code 0.
    machine_.setVector(0x20, routine("DOS program end", [this](Machine&, Registers&) {
                           processes_.terminate(0, TerminationType::Normal);
                       }));
    machine_.setVector(0x21, routine("DOS services", [this](Machine&, Registers& r) { int21(r); }));
    machine_.setVector(0x22, routine("DOS program return", [](Machine& m, Registers&) {
                           m.fault("a program jumped to the terminate address");
                       }));
    machine_.setVector(
        0x23, routine(
                  "DOS Ctrl-C",
                  [this](Machine&, Registers&) { processes_.terminate(0, TerminationType::CtrlC); },
                  Return::Iret));
    // Without a command processor to ask the user, a critical error fails the call.
    machine_.setVector(
        0x24, routine(
                  "DOS critical error", [](Machine&, Registers& r) { r.setAl(3); }, Return::Iret));
    // Ctrl-Break: the BIOS calls INT 1Bh; DOS acts on it at its next chance.
    machine_.setVector(0x1B, routine(
                                 "DOS Ctrl-Break",
                                 [this](Machine&, Registers&) { console_.breakRequested(); },
                                 Return::Iret));
    // DX is a size in bytes, rounded up to paragraphs. For example, DX 1001 gives (1001+15)/16 =
    // 63. The sum is taken in 32 bits, so DX FFFFh gives 1000h rather than wrapping.
    machine_.setVector(0x27, routine("DOS keep resident (old)", [this](Machine&, Registers& r) {
                           processes_.terminate(
                               0, TerminationType::Resident,
                               static_cast<std::uint16_t>((std::uint32_t{r.dx} + 15) / 16));
                       }));
    // Absolute disk read and write end with a far return: the caller's flags stay on its stack.
    machine_.setVector(0x25, routine(
                                 "DOS absolute disk read",
                                 [this](Machine&, Registers& r) { fileSystem_.absoluteDisk(r); },
                                 Return::Far));
    machine_.setVector(0x26, routine(
                                 "DOS absolute disk write",
                                 [this](Machine&, Registers& r) { fileSystem_.absoluteDisk(r); },
                                 Return::Far));
    // INT 28h is called by the console while it waits for a key; here it only returns unless a
    // program hooks it.
    machine_.setVector(0x28, Machine::kBareIret);
    machine_.setVector(0x29, routine(
                                 "DOS fast console output",
                                 [](Machine& m, Registers& r) {
                                     // AL goes out through the BIOS teletype, INT 10h function
                                     // 0Eh, with BH 0 and BL 07h.
                                     Registers v = r;
                                     v.setAh(0x0E);
                                     v.setBh(0);
                                     v.setBl(0x07);
                                     m.interrupt(0x10, v);
                                 },
                                 Return::Iret));
    // Drivers that were installed before DOS answer the multiplex functions DOS has not.
    const FarPtr drivers = machine_.vector(0x2F);
    machine_.setVector(0x2F, routine("DOS multiplex", [drivers](Machine& m, Registers& r) {
                           if (r.ax == 0x1680) {
                               // Release the time slice: the program has nothing to do.
                               m.idle(r, Wait{});
                               r.setAl(0);
                           } else if (!drivers.isNull()) {
                               m.jumpFar(drivers, r);
                           }
                       }));
}

// A header that is not null is spliced in straight after NUL, so each new device comes ahead of
// those added before it and ahead of CON. The device is registered with the file system in either
// case.
void Dos::addDevice(std::unique_ptr<CharacterDevice> device, FarPtr header) {
    if (!header.isNull()) {
        Memory& m = machine_.memory();
        DeviceHeader nul(m, listOfLists().nulDevice());
        DeviceHeader(m, header).setNext(nul.next());
        nul.setNext(header);
    }
    fileSystem_.addDevice(std::move(device));
}

// Without a NetWare shell configured, every call only sets AL to 0. Function EFh with AL 01h fills
// a 32-entry drive flag table and points ES:SI at it. Entries from 26 on are always 0, and a
// letter listed as a network drive wins over a local drive. Other EFh subfunctions leave the
// registers as they are.
void Dos::netWareShell(Registers& r) {
    if (netWare() == nullptr) {
        r.setAl(0);
        return;
    }
    Memory& m = machine_.memory();
    const NetWareShell& shell = *netWare();
    if (r.ah() == 0xEF) {
        if (r.al() != 0x01) {
            return;
        }
        // The drive flag table: 80h a local drive, 01h a drive mapped to the network.
        const FarPtr table{kSegment, kDriveFlagsOffset};
        for (std::uint16_t d = 0; d < 32; ++d) {
            std::uint8_t flags = 0;
            if (d < 26 &&
                shell.networkDrives.find(static_cast<char>('A' + d)) != std::string::npos) {
                flags = 0x01;
            } else if (d < 26 && fileSystem_.drive(static_cast<char>('A' + d)) != nullptr) {
                flags = 0x80;
            }
            m.write8(table + d, flags);
        }
        r.es = table.segment;
        r.si = table.offset;
        return;
    }
    // E3h: a bindery request at DS:SI (its length, then the request), the reply at ES:DI.
    const std::uint8_t request = m.read8(r.dssi() + 2);
    if (request != 0x46) {
        r.setAl(0xFF);
        return;
    }
    // The access level and the object id (big-endian) of the user logged in; none: 0.
    m.write8(r.esdi() + 2, shell.loggedIn ? 0x33 : 0x00);
    m.write32(r.esdi() + 3, shell.loggedIn ? 0x01000000 : 0);
    r.setAl(0);
}

// --- the dispatcher ---

namespace {

using enum Dos::BreakCheck;

// Every function raises InDOS but those that only look at or change the current PSP: a resident
// program calls them while DOS is busy.
constexpr Dos::ServicePolicy kBusy{true, WhenChecking};
// Each policy pairs whether InDOS is raised with when a pending Ctrl-Break is acted on: console
// functions always, kUnchecked never, and the PSP functions neither raise InDOS nor check.
constexpr Dos::ServicePolicy kConsole{true, Always};
constexpr Dos::ServicePolicy kUnchecked{true, Never};
constexpr Dos::ServicePolicy kCurrentPsp{false, Never};

// The functions that return an address return it in ES:BX.
void pointEsBxAt(Registers& r, FarPtr at) {
    r.es = at.segment;
    r.bx = at.offset;
}

} // namespace

// Finds the entry for a function by binary search over the sorted table. For example, AH 1Bh falls
// between 1Ah and 25h and gets kUnknown, which fails with InvalidFunction because 1Bh is not above
// 6Ch. AH 80h only has AL cleared. The entry returned is static, so the reference stays valid.
const Dos::Service& Dos::service(std::uint8_t function) {
    using R = Registers;
    static constexpr auto kServices = std::to_array<Service>({
        {0x00, [](Dos& d, R&) { d.processes_.terminate(0, TerminationType::Normal); }, kUnchecked},
        {0x01, [](Dos& d, R& r) { d.console_.function(r); }, kConsole},
        {0x02, [](Dos& d, R& r) { d.console_.function(r); }, kConsole},
        // Serial and printer characters are not DOS's here, but Ctrl-Break is checked as at
        // the console functions around them.
        {0x03, [](Dos& d, R& r) { d.fail(r, DosError::InvalidFunction); }, kConsole},
        {0x04, [](Dos& d, R& r) { d.fail(r, DosError::InvalidFunction); }, kConsole},
        {0x05, [](Dos& d, R& r) { d.fail(r, DosError::InvalidFunction); }, kConsole},
        // Direct console input and output, and raw input, leave Ctrl-Break to the program.
        {0x06, [](Dos& d, R& r) { d.console_.function(r); }, kUnchecked},
        {0x07, [](Dos& d, R& r) { d.console_.function(r); }, kUnchecked},
        {0x08, [](Dos& d, R& r) { d.console_.function(r); }, kConsole},
        {0x09, [](Dos& d, R& r) { d.console_.function(r); }, kConsole},
        {0x0A, [](Dos& d, R& r) { d.console_.function(r); }, kConsole},
        {0x0B, [](Dos& d, R& r) { d.console_.function(r); }, kConsole},
        {0x0C, [](Dos& d, R& r) { d.console_.function(r); }, kConsole},
        {0x0D, [](Dos&, R&) {}, kBusy}, // disk reset: nothing is buffered
        {0x0E, [](Dos& d, R& r) { d.fileSystem_.selectDrive(r); }, kBusy},
        {0x19, [](Dos& d, R& r) { r.setAl(d.dataArea().currentDrive()); }, kBusy},
        {0x1A, [](Dos& d, R& r) { d.dataArea().setDta(r.dsdx()); }, kBusy},
        {0x25, [](Dos& d, R& r) { d.machine_.setVector(r.al(), r.dsdx()); }, kBusy},
        {0x29,
         [](Dos& d, R& r) {
             parseFileName(d.machine_.memory(), r,
                           [&d](char letter) { return d.drive(letter) != nullptr; });
         },
         kBusy},
        {0x2A, [](Dos& d, R& r) { d.getDate(r); }, kBusy},
        {0x2B, [](Dos& d, R& r) { d.setDateOrTime(r); }, kBusy},
        {0x2C, [](Dos& d, R& r) { d.getTime(r); }, kBusy},
        {0x2D, [](Dos& d, R& r) { d.setDateOrTime(r); }, kBusy},
        {0x2F, [](Dos& d, R& r) { pointEsBxAt(r, d.dataArea().dta()); }, kBusy},
        {0x30, [](Dos& d, R& r) { d.version(r); }, kBusy},
        {0x31,
         [](Dos& d, R& r) { d.processes_.terminate(r.al(), TerminationType::Resident, r.dx); },
         kUnchecked},
        {0x32, [](Dos& d, R& r) { d.fileSystem_.driveParameterBlock(r); }, kBusy},
        // Setting break checking is no reason to act on a Ctrl-Break.
        {0x33, [](Dos& d, R& r) { d.breakSetting(r); }, kUnchecked},
        {0x34, [](Dos& d, R& r) { pointEsBxAt(r, d.dataArea().inDosAddress()); }, kBusy},
        {0x35, [](Dos& d, R& r) { pointEsBxAt(r, d.machine_.vector(r.al())); }, kBusy},
        {0x36, [](Dos& d, R& r) { d.fileSystem_.freeSpace(r); }, kBusy},
        {0x39, [](Dos& d, R& r) { d.fileSystem_.makeDirectory(r); }, kBusy},
        {0x3A, [](Dos& d, R& r) { d.fileSystem_.removeDirectory(r); }, kBusy},
        {0x3B, [](Dos& d, R& r) { d.fileSystem_.changeDirectory(r); }, kBusy},
        {0x3C, [](Dos& d, R& r) { d.files_.create(r, false); }, kBusy},
        {0x3D, [](Dos& d, R& r) { d.files_.open(r); }, kBusy},
        {0x3E, [](Dos& d, R& r) { d.files_.close(r); }, kBusy},
        {0x3F, [](Dos& d, R& r) { d.files_.read(r); }, kBusy},
        {0x40, [](Dos& d, R& r) { d.files_.write(r); }, kBusy},
        {0x41, [](Dos& d, R& r) { d.fileSystem_.deleteFile(r); }, kBusy},
        {0x42, [](Dos& d, R& r) { d.files_.seek(r); }, kBusy},
        {0x43, [](Dos& d, R& r) { d.fileSystem_.fileAttributes(r); }, kBusy},
        {0x44, [](Dos& d, R& r) { d.files_.ioctl(r); }, kBusy},
        {0x45, [](Dos& d, R& r) { d.files_.duplicate(r); }, kBusy},
        {0x46, [](Dos& d, R& r) { d.files_.forceDuplicate(r); }, kBusy},
        {0x47, [](Dos& d, R& r) { d.fileSystem_.currentDirectory(r); }, kBusy},
        {0x48, [](Dos& d, R& r) { d.processes_.allocateMemory(r); }, kBusy},
        {0x49, [](Dos& d, R& r) { d.processes_.freeMemory(r); }, kBusy},
        {0x4A, [](Dos& d, R& r) { d.processes_.resizeMemory(r); }, kBusy},
        {0x4B, [](Dos& d, R& r) { d.processes_.exec(r); }, kBusy},
        {0x4C, [](Dos& d, R& r) { d.processes_.terminate(r.al(), TerminationType::Normal); },
         kUnchecked},
        {0x4D, [](Dos& d, R& r) { d.returnCode(r); }, kBusy},
        {0x4E, [](Dos& d, R& r) { d.fileSystem_.findFirst(r); }, kBusy},
        {0x4F, [](Dos& d, R& r) { d.fileSystem_.findNext(r); }, kBusy},
        {0x50, [](Dos& d, R& r) { d.dataArea().setCurrentPsp(r.bx); }, kCurrentPsp},
        {0x51, [](Dos& d, R& r) { r.bx = d.currentPsp(); }, kCurrentPsp},
        {0x52, [](Dos& d, R& r) { pointEsBxAt(r, d.listOfLists().address()); }, kBusy},
        {0x54, [](Dos&, R& r) { r.setAl(0); }, kBusy}, // verify is off
        {0x56, [](Dos& d, R& r) { d.fileSystem_.renameFile(r); }, kBusy},
        {0x57, [](Dos& d, R& r) { d.files_.fileTime(r); }, kBusy},
        {0x59, [](Dos& d, R& r) { d.extendedError(r); }, kBusy},
        {0x5B, [](Dos& d, R& r) { d.files_.create(r, true); }, kBusy},
        {0x60, [](Dos& d, R& r) { d.fileSystem_.trueName(r); }, kBusy},
        {0x62, [](Dos& d, R& r) { r.bx = d.currentPsp(); }, kCurrentPsp},
        {0xE3, [](Dos& d, R& r) { d.netWareShell(r); }, kBusy},
        {0xEF, [](Dos& d, R& r) { d.netWareShell(r); }, kBusy},
    });
    // Checked at compile time: the function numbers rise strictly, which the binary search needs
    // and which rules out duplicate entries.
    static_assert(std::adjacent_find(kServices.begin(), kServices.end(),
                                     [](const Service& a, const Service& b) {
                                         return a.function >= b.function;
                                     }) == kServices.end(),
                  "one entry per function, in order");
    // Beyond its last function (6Ch) DOS only clears AL: another program may answer these.
    static constexpr Service kUnknown{0,
                                      [](Dos& d, R& r) {
                                          if (r.ah() > 0x6C) {
                                              r.setAl(0);
                                          } else {
                                              d.fail(r, DosError::InvalidFunction);
                                          }
                                      },
                                      kBusy};
    const auto* found =
        std::lower_bound(kServices.begin(), kServices.end(), function,
                         [](const Service& s, std::uint8_t f) { return s.function < f; });
    return found != kServices.end() && found->function == function ? *found : kUnknown;
}

Dos::ServicePolicy Dos::policy(std::uint8_t function) {
    return service(function).policy;
}

// A function that does not raise InDOS runs right away, with no stack saved and interrupts left as
// they were. Any other function holds InDOS for its whole run. Before the handler runs, the
// caller's SS:SP is stored in the current PSP and interrupts are enabled. A pending Ctrl-Break is
// acted on when the policy says Always, or WhenChecking with break checking on.
void Dos::int21(Registers& r) {
    const Service& called = service(r.ah());
    if (!called.policy.raisesInDos) {
        called.handler(*this, r);
        return;
    }
    InDosHold busy(*this, 1);
    Psp(machine_.memory(), currentPsp()).setStackAtCall(r.sssp());
    r.setInterruptsEnabled(true);
    if (called.policy.breakCheck == Always ||
        (called.policy.breakCheck == WhenChecking && dataArea().breakChecking())) {
        console_.checkBreak(r);
    }
    called.handler(*this, r);
}

// AL gets the weekday (Sunday is 0), CX the year, DH the month and DL the day.
void Dos::getDate(Registers& r) {
    const DosDateTime t = now();
    r.setAl(static_cast<std::uint8_t>(DosClock::weekday(t)));
    r.cx = static_cast<std::uint16_t>(t.year);
    r.setDh(static_cast<std::uint8_t>(t.month));
    r.setDl(static_cast<std::uint8_t>(t.day));
}

// Starts from the current date and time, so the half not being set keeps its value. A date must
// have a year from 1980 to 2099, a month from 1 to 12 and a day from 1 to 31. A time must have
// hundredths in DL below 100, but the hundredths are not stored. An invalid value sets AL to FFh
// and leaves the clock unchanged.
void Dos::setDateOrTime(Registers& r) {
    const bool date = r.ah() == 0x2B;
    DosDateTime t = now();
    if (date) {
        t.year = r.cx;
        t.month = r.dh();
        t.day = r.dl();
    } else {
        t.hour = r.ch();
        t.minute = r.cl();
        t.second = r.dh();
    }
    const bool valid = date ? (t.year >= 1980 && t.year <= 2099 && t.month >= 1 && t.month <= 12 &&
                               t.day >= 1 && t.day <= 31)
                            : (t.hour < 24 && t.minute < 60 && t.second < 60 && r.dl() < 100);
    if (!valid) {
        r.setAl(0xFF);
        return;
    }
    clock_.set(t);
    r.setAl(0);
}

void Dos::getTime(Registers& r) {
    const DosDateTime t = now();
    // The hundredths are the machine clock's count within the current second, taken as
    // nanoseconds. For example, 473,000,000 gives DL 47.
    const auto nanos = machine_.clock().now().count() % 1'000'000'000;
    r.setCh(static_cast<std::uint8_t>(t.hour));
    r.setCl(static_cast<std::uint8_t>(t.minute));
    r.setDh(static_cast<std::uint8_t>(t.second));
    r.setDl(static_cast<std::uint8_t>(nanos / 10'000'000));
}

void Dos::version(Registers& r) {
    // With AL 01h, BH is 00h; with any other AL, it is FFh. The major version goes in AL and the
    // minor in AH.
    const bool ownVersion = r.al() != 0x01;
    r.setAl(config_.versionMajor);
    r.setAh(config_.versionMinor);
    r.setBh(ownVersion ? 0xFF : 0x00); // OEM number, or DOS not in the HMA
    r.setBl(0);
    r.cx = 0;
}

// AL 00h reads break checking into DL, 01h sets it from DL, and 02h sets it and returns the old
// value. AL 05h reports drive 3, and 06h reports the configured version in BL and BH with DX 0.
// Any other AL sets AL to FFh.
void Dos::breakSetting(Registers& r) {
    auto area = dataArea();
    switch (r.al()) {
    case 0x00:
        r.setDl(area.breakChecking() ? 1 : 0);
        break;
    case 0x01:
        area.setBreakChecking(r.dl() != 0);
        break;
    case 0x02: {
        const bool previous = area.breakChecking();
        area.setBreakChecking(r.dl() != 0);
        r.setDl(previous ? 1 : 0);
        break;
    }
    case 0x05:
        r.setDl(3); // started from C:
        break;
    case 0x06:
        r.setBl(config_.versionMajor);
        r.setBh(config_.versionMinor);
        r.dx = 0;
        break;
    default:
        r.setAl(0xFF);
        break;
    }
}

// Reading the return code clears it, so a second call gives 0.
void Dos::returnCode(Registers& r) {
    auto area = dataArea();
    r.ax = area.returnCode();
    area.setReturnCode(0);
    succeed(r);
}

// Reports the last error recorded in the data area: the code in AX, the class in BH, the action in
// BL and the locus in CH.
void Dos::extendedError(Registers& r) {
    auto area = dataArea();
    r.ax = area.extendedError();
    r.setBh(area.errorClass());
    r.setBl(area.errorAction());
    r.setCh(area.errorLocus());
}

} // namespace platform::dos
