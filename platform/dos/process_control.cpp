/*
 * Manages the memory arena behind the allocation calls, and runs programs. createRootProcess comes
 * first: it builds the root environment and the root PSP with handles 0 to 4, and later processes
 * inherit from it. exec handles a registered program in one of two ways. For a registered program
 * it builds a PSP, an environment and a register context, and runs the entry until it returns or
 * until terminate throws ProgramEnd; endProgram then restores vectors and releases the program's
 * memory. Otherwise exec hands an executable host file to the host runner, with standard streams
 * taken from handles 0 to 2. run drives exec from the host by staging an EXEC call in the root
 * PSP's scratch area and raising INT 21h. running_ holds the PSPs of the EXECs in progress,
 * innermost last.
 */
#include "platform/dos/process_control.h"

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"

namespace platform::dos {

namespace {

// The parameter block of EXEC (function 4B00h) at ES:BX.
namespace exec_block {
constexpr std::uint16_t kEnvironment = 0x00; // segment; 0: a copy of the parent's
constexpr std::uint16_t kCommandTail = 0x02; // far pointer
constexpr std::uint16_t kFcb1 = 0x06;        // far pointers to the FCBs for the PSP
constexpr std::uint16_t kFcb2 = 0x0A;
} // namespace exec_block

// The smallest block a resident program keeps: its PSP.
constexpr std::uint16_t kMinimumResident = 6;

// The host's null device, for a host program whose standard stream is NUL; opened when first
// asked for.
class HostNull {
  public:
    HostNull() = default;
    HostNull(const HostNull&) = delete;
    HostNull& operator=(const HostNull&) = delete;
    ~HostNull() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int fd() {
        if (fd_ < 0) {
            // Opened only on first use, so a run with no NUL stream opens nothing. A failed open
            // leaves -1 and is tried again on the next call.
            fd_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        }
        return fd_;
    }

  private:
    int fd_ = -1;
};

} // namespace

// The arena runs from the first MCB to the end of conventional memory in paragraphs: 640 KB times
// 64 gives 40960 (A000h).
ProcessControl::ProcessControl(Machine& machine, Dos& dos, FileTable& files, FileSystem& fileSystem)
    : DosPart(machine), dos_(dos), files_(files), fileSystem_(fileSystem),
      arena_(machine.memory(), system_area::kFirstMcb,
             static_cast<std::uint16_t>(machine.config().conventionalKb * 64)) {}

std::uint16_t ProcessControl::versionWord() const {
    const DosConfig& config = dos_.config();
    // Minor version in the high byte, major in the low: version 5.0 gives 0005h.
    return static_cast<std::uint16_t>(config.versionMinor << 8 | config.versionMajor);
}

void ProcessControl::createRootProcess() {
    Memory& m = machine_.memory();
    // The root environment comes first, as the master environment does.
    std::string strings;
    for (const auto& e : dos_.config().environment) {
        strings += e;
        strings.push_back('\0');
    }
    // This zero ends the list. With no strings the block is just this one zero.
    strings.push_back('\0');
    // At least 16 paragraphs (256 bytes) are taken even for a short list. The block is zeroed
    // first, so everything past the strings is zero.
    const auto envParagraphs =
        static_cast<std::uint16_t>(std::max<std::uint32_t>(paragraphsFor(strings.size()), 16));
    const auto env = std::get<std::uint16_t>(arena_.allocate(envParagraphs, Mcb::kDosOwner));
    m.fill(FarPtr{env, 0}.linear(), envParagraphs * 16u, 0);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        m.write8(FarPtr{env, 0}.linear() + static_cast<Linear>(i),
                 static_cast<std::uint8_t>(strings[i]));
    }

    rootPsp_ = std::get<std::uint16_t>(arena_.allocate(kRootParagraphs, Mcb::kDosOwner));
    // The root PSP is made the owner of itself and of its environment, both of which were
    // allocated under the DOS owner.
    Mcb(m, static_cast<std::uint16_t>(rootPsp_ - 1)).setOwner(rootPsp_);
    Mcb(m, static_cast<std::uint16_t>(rootPsp_ - 1)).setName("SYSTEM");
    Mcb(m, static_cast<std::uint16_t>(env - 1)).setOwner(rootPsp_);
    Psp root(m, rootPsp_);
    root.initialise(static_cast<std::uint16_t>(rootPsp_ + kRootParagraphs), rootPsp_, env,
                    versionWord());
    // Stored in the PSP, as for every process, so that endProgram can put them back when this
    // process ends.
    root.setTerminateAddress(machine_.vector(0x22));
    root.setBreakAddress(machine_.vector(0x23));
    root.setCriticalErrorAddress(machine_.vector(0x24));

    // Handles 0 to 2 share the console; 3 is AUX, 4 is PRN.
    auto openDevice = [this](std::string_view name, int references) {
        // The device lookup is dereferenced unchecked, so CON, AUX and LPT1 must exist. references
        // counts the handles sharing the entry: 3 for CON.
        return files_.openDevice(*fileSystem_.device(name), references);
    };
    const auto con = openDevice("CON", 3);
    root.setHandle(0, con);
    root.setHandle(1, con);
    root.setHandle(2, con);
    root.setHandle(3, openDevice("AUX", 1));
    root.setHandle(4, openDevice("LPT1", 1));

    auto area = dataArea();
    area.setCurrentPsp(rootPsp_);
    // The default DTA is the PSP's command-tail area; exec and endProgram set it the same way.
    area.setDta(FarPtr{rootPsp_, Psp::kCommandTail});
}

void ProcessControl::allocateMemory(Registers& r) {
    // On failure, fail sets AX and carry first, then BX is set to the largest block available.
    auto result = arena_.allocate(r.bx, currentPsp());
    if (const auto* failure = std::get_if<Arena::Failure>(&result)) {
        fail(r, failure->error);
        r.bx = failure->largest;
        return;
    }
    r.ax = std::get<std::uint16_t>(result);
    succeed(r);
}

void ProcessControl::freeMemory(Registers& r) {
    const std::uint16_t block = r.es;
    // Decided before the free changes the arena: a block whose MCB names the block itself as owner
    // is a program's PSP block.
    const bool holdsPsp =
        arena_.isBlock(block) &&
        Mcb(machine_.memory(), static_cast<std::uint16_t>(block - 1)).owner() == block;
    if (const DosError e = arena_.free(block); e != DosError::None) {
        fail(r, e);
        return;
    }
    // A program's own block: whatever it left resident goes with it.
    if (holdsPsp) {
        machine_.releaseRoutinesOwnedBy(block);
    }
    succeed(r);
}

void ProcessControl::resizeMemory(Registers& r) {
    auto result = arena_.resize(r.es, r.bx);
    if (const auto* failure = std::get_if<Arena::Failure>(&result)) {
        fail(r, failure->error);
        r.bx = failure->largest;
        return;
    }
    succeed(r);
}

std::variant<std::uint16_t, DosError>
ProcessControl::buildEnvironment(std::uint16_t source, const std::string& programPath) {
    Memory& m = machine_.memory();
    // Source 0 gives an empty list. The result is the strings, a terminating zero, a word of 1 and
    // the program path with its own zero.
    std::string block = source == 0 ? std::string{} : environmentStrings(m, source);
    block.push_back('\0'); // the empty string that ends the list
    // An empty list would be a single zero byte; the second zero keeps the two-zero form ahead of
    // the word.
    if (block.size() == 1) {
        block.push_back('\0'); // an empty environment is two zero bytes
    }
    block.push_back('\x01');
    block.push_back('\0');
    block += programPath;
    block.push_back('\0');
    // Blocks over 32 KB are refused as BadEnvironment before any memory is taken.
    if (block.size() > 0x8000) {
        return DosError::BadEnvironment;
    }
    auto result =
        arena_.allocate(static_cast<std::uint16_t>(paragraphsFor(block.size())), currentPsp());
    if (const auto* failure = std::get_if<Arena::Failure>(&result)) {
        return failure->error;
    }
    const std::uint16_t env = std::get<std::uint16_t>(result);
    m.write(FarPtr{env, 0}.linear(),
            std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
    return env;
}

void ProcessControl::exec(Registers& r) {
    Memory& m = machine_.memory();
    // Only subfunction 00h, load and execute, is served.
    if (r.al() != 0x00) {
        fail(r, DosError::InvalidFunction);
        return;
    }
    const auto target = fileSystem_.named(r, r.dsdx(), false);
    if (!target) {
        return;
    }
    const DosPath* p = &target->path;
    // Registered programs are looked up by the last component alone; the directory plays no part.
    const Program* program = p->isRoot() ? nullptr : programs_.find(p->last());
    if (program == nullptr) {
        // Without a registered program, the file may still be an executable host file or a host
        // program registered under that name. FileNotFound is returned only when neither runs.
        if (!execHostProgram(r, *target) && !execRegisteredHostProgram(r, *target)) {
            fail(r, DosError::FileNotFound);
        }
        return;
    }

    const std::uint16_t parent = currentPsp();
    const FarPtr parameters = r.esbx();
    std::uint16_t envSource = m.read16(parameters + exec_block::kEnvironment);
    // A zero environment segment in the parameter block means a copy of the parent's environment.
    if (envSource == 0) {
        envSource = Psp(m, parent).environment();
    }
    auto environment = buildEnvironment(envSource, p->text());
    const std::uint16_t* env = valueOr(r, environment);
    if (env == nullptr) {
        return;
    }
    // Paragraphs for the PSP (10h), the image and the least extra memory: an image of 100h with
    // 20h extra needs 130h.
    const std::uint32_t needed =
        0x10u + program->imageParagraphs + std::uint32_t{program->minExtraParagraphs};
    const std::uint32_t wanted = std::min<std::uint32_t>(
        0xFFFF, 0x10u + program->imageParagraphs + std::uint32_t{program->maxExtraParagraphs});
    const std::uint16_t largest = arena_.largestFree();
    if (needed > 0xFFFF || largest < needed) {
        arena_.free(*env);
        fail(r, DosError::NotEnoughMemory);
        return;
    }
    // The block is as large as wanted, up to the largest free one, so the allocation below cannot
    // fail. With 9000h free and FFFFh wanted, the program gets 9000h.
    const auto size = static_cast<std::uint16_t>(std::min<std::uint32_t>(largest, wanted));
    const auto psp = std::get<std::uint16_t>(arena_.allocate(size, parent));

    Psp child(m, psp);
    child.initialise(static_cast<std::uint16_t>(psp + size), parent, *env, versionWord());
    Mcb block(m, static_cast<std::uint16_t>(psp - 1));
    block.setOwner(psp);
    // The MCB is named after the base name without its extension: "FOO.EXE" gives "FOO".
    block.setName(p->last().substr(0, p->last().find('.')));
    Mcb(m, static_cast<std::uint16_t>(*env - 1)).setOwner(psp);
    // Where the parent goes on: the return address of its INT 21h.
    child.setTerminateAddress(
        FarPtr{m.read16(FarPtr{r.ss, static_cast<std::uint16_t>(r.sp + 2)}), m.read16(r.sssp())});
    child.setBreakAddress(machine_.vector(0x23));
    child.setCriticalErrorAddress(machine_.vector(0x24));
    child.setCommandTail(readCommandTail(m, m.readFar(parameters + exec_block::kCommandTail)));
    for (const auto& [field, offset] :
         {std::pair{exec_block::kFcb1, Psp::kFcb1}, std::pair{exec_block::kFcb2, Psp::kFcb2}}) {
        const FarPtr fcb = m.readFar(parameters + field);
        if (!fcb.isNull()) {
            // Each FCB pointer that is not null has its 16 bytes copied into the matching FCB area
            // of the new PSP.
            for (std::uint16_t i = 0; i < 16; ++i) {
                m.write8(FarPtr{psp, static_cast<std::uint16_t>(offset + i)}, m.read8(fcb + i));
            }
        }
    }
    // Open files are inherited, except those opened as private.
    files_.inherit(parent, psp);
    // Records the parent's SS:SP at the EXEC call in the parent's PSP.
    Psp(m, parent).setStackAtCall(r.sssp());

    Registers regs;
    const std::uint16_t image = static_cast<std::uint16_t>(psp + 0x10);
    // The stack sits at the top of the image. Its size is stackBytes in paragraphs, capped at the
    // image size. With 2 paragraphs, SS is the image end minus 2 and SP is 20h.
    const std::uint16_t stackParagraphs = static_cast<std::uint16_t>(
        std::min<std::uint32_t>(paragraphsFor(program->stackBytes), program->imageParagraphs));
    regs.cs = image;
    regs.ip = 0;
    regs.ds = psp;
    regs.es = psp;
    regs.ss = static_cast<std::uint16_t>(image + program->imageParagraphs - stackParagraphs);
    regs.sp = static_cast<std::uint16_t>(stackParagraphs * 16u);
    auto area = dataArea();
    area.setCurrentPsp(psp);
    area.setDta(FarPtr{psp, Psp::kCommandTail});

    // Defaults to a normal end of this PSP; the exit code comes from the entry's return value.
    ProgramEnd end{psp};
    {
        running_.push_back(psp);
        // Pops running_ on every way out, including when the ProgramEnd of an outer program passes
        // through.
        struct Running {
            std::vector<std::uint16_t>& running;
            ~Running() { running.pop_back(); }
        } running{running_};
        // The program runs outside DOS.
        InDosHold outside(*this, -1);
        try {
            Machine::Context context(machine_, regs);
            Process process(machine_, regs, psp, p->text());
            end.exitCode = static_cast<std::uint8_t>(program->entry(process));
        } catch (const ProgramEnd& e) {
            // A ProgramEnd for another PSP belongs to an outer EXEC. It is passed on after
            // running_ and InDOS have been restored.
            if (e.psp != psp) {
                throw;
            }
            end = e;
        }
    }
    // Runs after the hold has ended, so endProgram sees InDOS raised again.
    endProgram(end);
    succeed(r);
}

bool ProcessControl::execHostProgram(Registers& r, const FileSystem::Named& target) {
    struct stat st {};
    // Only an existing regular file with the owner's execute bit that is not a device runs on the
    // host, and only when a host runner is set.
    if (!hostPrograms_ || target.path.isRoot() || fileSystem_.deviceNamed(target.path) != nullptr ||
        !target.location.exists || ::stat(target.location.host.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0) {
        return false;
    }
    Memory& m = machine_.memory();
    HostProgram program;
    program.path = target.location.host;
    program.arguments =
        splitArguments(readCommandTail(m, m.readFar(r.esbx() + exec_block::kCommandTail)));
    if (auto directory = fileSystem_.currentHostDirectory()) {
        program.workingDirectory = std::move(*directory);
    }
    // The child's standard streams follow handles 0, 1 and 2. It reads and writes the DOS
    // file's host file through a duplicate that shares its offset: where the child stops is
    // where the DOS file goes on.
    struct Stream {
        FileTable::OpenFile* file;
        std::uint64_t size;
    };
    std::vector<Stream> streams;
    HostNull nul;
    for (std::uint16_t h = 0; h < program.standardStreams.size(); ++h) {
        FileTable::OpenFile* f = files_.fileOf(h);
        if (f == nullptr) {
            continue;
        }
        if (f->fd >= 0) {
            ::lseek(f->fd, f->position, SEEK_SET);
            program.standardStreams[h] = f->fd;
            // A file behind several handles, such as 0 to 2 all on one file, is recorded once, so
            // its size change is counted once.
            if (std::none_of(streams.begin(), streams.end(),
                             [&](const Stream& s) { return s.file == f; })) {
                streams.push_back({f, hostFileSize(f->fd)});
            }
        } else if ((f->deviceInfo & device_info::kNul) != 0) {
            program.standardStreams[h] = nul.fd();
        }
    }
    int exitCode = 0;
    {
        InDosHold outside(*this, -1);
        exitCode = hostPrograms_(program);
    }
    // After the child ends, the position, the consumed space and the written flag are taken back
    // from the shared descriptor.
    for (const auto& [f, sizeBefore] : streams) {
        const std::uint32_t before = f->position;
        // A position beyond 32 bits leaves the DOS position unchanged.
        if (const off_t at = ::lseek(f->fd, 0, SEEK_CUR); at >= 0 && at <= 0xFFFFFFFF) {
            f->position = static_cast<std::uint32_t>(at);
        }
        const std::uint64_t size = hostFileSize(f->fd);
        if (size != sizeBefore) {
            f->drive->consumed(static_cast<std::int64_t>(size) -
                               static_cast<std::int64_t>(sizeBefore));
        }
        // A file counts as written when its size changed, or when its position moved while it was
        // open for writing.
        if (size != sizeBefore || (f->position != before && FileTable::canWrite(f->mode))) {
            f->written = true;
        }
    }
    // Only the low byte of the host exit code is kept, and the termination-type byte is 0.
    dataArea().setReturnCode(static_cast<std::uint16_t>(exitCode & 0xFF));
    succeed(r);
    return true;
}

bool ProcessControl::execRegisteredHostProgram(Registers& r, const FileSystem::Named& target) {
    // Registered host programs serve only names that have no file on the drive.
    const std::filesystem::path* executable = target.path.isRoot() || target.location.exists
                                                  ? nullptr
                                                  : programs_.findHost(target.path.last());
    if (executable == nullptr) {
        return false;
    }
    FileSystem::Named outside = target;
    outside.location = HostDrive::Location{*executable, true};
    return execHostProgram(r, outside);
}

std::variant<std::uint8_t, DosError> ProcessControl::run(std::string_view program,
                                                         std::string_view tail) {
    Memory& m = machine_.memory();
    // The name, the parameter block and the tail are staged in the root PSP's scratch area at
    // offsets 0, 80h and 90h from kRootScratch.
    constexpr std::uint16_t kName = kRootScratch;
    constexpr std::uint16_t kParameters = kRootScratch + 0x80;
    constexpr std::uint16_t kTail = kRootScratch + 0x90;
    const std::uint16_t root = rootPsp_;
    // The name is capped at 127 characters and the tail at 126, so each fits its slot together
    // with its terminator and, for the tail, the CR.
    writeAsciiz(m, FarPtr{root, kName}, program.substr(0, 0x7F));
    const std::string text(tail.substr(0, 126));
    m.write8(FarPtr{root, kTail}, static_cast<std::uint8_t>(text.size()));
    writeAsciiz(m, FarPtr{root, kTail + 1}, text);
    m.write8(FarPtr{root, static_cast<std::uint16_t>(kTail + 1 + text.size())}, '\r');
    const FarPtr parameters{root, kParameters};
    // Environment 0: the child gets a copy of the root's environment.
    m.write16(parameters + exec_block::kEnvironment, 0);
    m.writeFar(parameters + exec_block::kCommandTail, FarPtr{root, kTail});
    m.writeFar(parameters + exec_block::kFcb1, FarPtr{root, Psp::kFcb1});
    m.writeFar(parameters + exec_block::kFcb2, FarPtr{root, Psp::kFcb2});

    Registers r;
    // The registers look as if the root program had issued EXEC from its DOS call point, on its
    // own stack.
    r.cs = root;
    r.ip = Psp::kDosCall;
    r.ss = root;
    r.sp = kRootStackTop;
    r.ds = root;
    r.es = root;
    r.ax = 0x4B00;
    r.dx = kName;
    r.bx = kParameters;
    Machine::Context context(machine_, r);
    machine_.interrupt(0x21, r);
    // On carry, AX holds the DOS error code.
    if (r.carry()) {
        return static_cast<DosError>(r.ax);
    }
    // The exit code stays for function 4Dh.
    return static_cast<std::uint8_t>(dataArea().returnCode() & 0xFF);
}

void ProcessControl::terminate(std::uint8_t exitCode, TerminationType type,
                               std::uint16_t keepParagraphs) {
    const std::uint16_t psp = currentPsp();
    // An end from a PSP that no running EXEC started is reported through machine_.fault before the
    // throw.
    if (std::find(running_.begin(), running_.end(), psp) == running_.end()) {
        char what[96];
        std::snprintf(what, sizeof what,
                      "the program with PSP %04X ended, but no EXEC that started it is running",
                      psp);
        machine_.fault(what);
    }
    // Thrown so that the stack unwinds to the exec whose PSP matches.
    throw ProgramEnd{psp, exitCode, type, keepParagraphs};
}

void ProcessControl::freeBlocksOf(std::uint16_t psp) {
    std::vector<std::uint16_t> blocks;
    // Blocks are collected first and freed afterwards, so the arena is not changed while it is
    // being walked.
    arena_.forEachBlock([&](Mcb mcb) {
        if (mcb.owner() == psp) {
            blocks.push_back(mcb.block());
        }
    });
    for (const auto b : blocks) {
        arena_.free(b);
    }
}

void ProcessControl::endProgram(const ProgramEnd& end) {
    Memory& m = machine_.memory();
    Psp child(m, end.psp);
    // The vectors 22h to 24h saved in the child's PSP are put back.
    machine_.setVector(0x22, child.terminateAddress());
    machine_.setVector(0x23, child.breakAddress());
    machine_.setVector(0x24, child.criticalErrorAddress());
    // A resident program keeps its PSP block, cut to keepParagraphs but never below 6, and its
    // files and other blocks stay. Any other end closes its files, frees every block it owns and
    // releases its routines.
    if (end.type == TerminationType::Resident) {
        arena_.resize(end.psp, std::max(end.keepParagraphs, kMinimumResident));
    } else {
        files_.closeAll(end.psp);
        freeBlocksOf(end.psp);
        machine_.releaseRoutinesOwnedBy(end.psp);
    }
    const std::uint16_t parent = child.parent();
    auto area = dataArea();
    area.setCurrentPsp(parent);
    area.setDta(FarPtr{parent, Psp::kCommandTail});
    // Termination type in the high byte and exit code in the low, the form the return code is kept
    // in for function 4Dh.
    area.setReturnCode(
        static_cast<std::uint16_t>((static_cast<std::uint16_t>(end.type) << 8) | end.exitCode));
}

} // namespace platform::dos
