#pragma once
// Process control: the memory arena (functions 48h-4Ah), EXEC (4Bh) of registered programs and
// of host programs, the environment a program gets, and the ends of programs (00h, 31h, 4Ch,
// INT 20h, 27h, a Ctrl-C or a critical error abort).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dos/arena.h"
#include "platform/dos/file_system.h"
#include "platform/dos/part.h"
#include "platform/dos/programs.h"

namespace platform::dos {

class Dos;
class FileTable;

class ProcessControl : public DosPart {
  public:
    // The root PSP stands for the system that starts programs; its block holds room for the
    // runner's requests and its stack.
    static constexpr std::uint16_t kRootParagraphs = 0x50;
    static constexpr std::uint16_t kRootScratch = 0x0100;
    static constexpr std::uint16_t kRootStackTop = 0x0500;

    // `dos` is the DOS that programs see (Process::dos()).
    ProcessControl(Machine& machine, Dos& dos, FileTable& files, FileSystem& fileSystem);

    Arena& arena() { return arena_; }
    ProgramRegistry& programs() { return programs_; }
    std::uint16_t rootPsp() const { return rootPsp_; }
    void setHostProgramRunner(HostProgramRunner runner) { hostPrograms_ = std::move(runner); }

    // The root process, with the root environment and the standard handles; the file system's
    // devices must be there.
    void createRootProcess();
    std::variant<std::uint8_t, DosError> run(std::string_view program, std::string_view tail);
    // Ends the current program: caught by the EXEC that started it.
    [[noreturn]] void terminate(std::uint8_t exitCode, TerminationType type,
                                std::uint16_t keepParagraphs = 0);

    void allocateMemory(Registers& r);
    void freeMemory(Registers& r);
    void resizeMemory(Registers& r);
    void exec(Registers& r);

  private:
    // EXEC of an executable host file; false when the name is none.
    bool execHostProgram(Registers& r, const FileSystem::Named& target);
    // EXEC of a host program registered by the name (ProgramRegistry::addHost) where the drive
    // has no file of that name; false when none is.
    bool execRegisteredHostProgram(Registers& r, const FileSystem::Named& target);
    void endProgram(const ProgramEnd& end);
    std::variant<std::uint16_t, DosError> buildEnvironment(std::uint16_t source,
                                                           const std::string& programPath);
    void freeBlocksOf(std::uint16_t psp);
    std::uint16_t versionWord() const;

    Dos& dos_;
    FileTable& files_;
    FileSystem& fileSystem_;
    Arena arena_;
    ProgramRegistry programs_;
    HostProgramRunner hostPrograms_;
    std::uint16_t rootPsp_ = 0;
    std::vector<std::uint16_t> running_; // PSPs of the programs EXEC is running, innermost last
};

} // namespace platform::dos
