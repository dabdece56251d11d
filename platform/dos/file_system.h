#pragma once
// What DOS names stand for: drives on host directories with their current directories, and the
// character devices; names made canonical, drives that are not ready (the critical error), and
// the functions on names, directories and drives (0Eh, 32h, 36h, 39h-3Bh, 41h, 43h, 47h,
// 4Eh, 4Fh, 56h, 60h; INT 25h and 26h).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/part.h"
#include "platform/dos/path.h"

namespace platform::dos {

class ProcessControl;

class FileSystem : public DosPart {
  public:
    FileSystem(Machine& machine, const std::vector<DriveConfig>& drives, ProcessControl& processes);

    HostDrive* drive(char letter);
    // The host object a DOS name stands for, resolved as DOS would for the current program.
    std::optional<std::filesystem::path> hostPath(std::string_view dosName);
    // The host directory of the current directory of the current drive; none when it is gone.
    std::optional<std::filesystem::path> currentHostDirectory();

    // The standard devices after `console` (CON): NUL, LPT1-LPT3 writing to `printers` (an
    // empty path: printer-lpt<n>.txt in the root of the first of `drives` with a root), AUX and
    // COM1-COM4.
    void addStandardDevices(std::unique_ptr<CharacterDevice> console,
                            const std::array<std::filesystem::path, 3>& printers,
                            const std::vector<DriveConfig>& drives);
    void addDevice(std::unique_ptr<CharacterDevice> device);
    CharacterDevice* device(std::string_view name);
    // Where the output of LPT1, LPT2 or LPT3 (n = 1-3) goes; empty: nowhere.
    std::filesystem::path printerDestination(int n);
    // The device a path names, whatever its directory and extension.
    CharacterDevice* deviceNamed(const DosPath& path);
    // Chains a drive parameter block for every drive of its own at `first` on.
    void buildDriveParameterBlocks(FarPtr first);

    std::variant<DosPath, DosError> canonical(std::string_view name, bool wildcards = false);
    // The drive of a path, after waiting for it to be ready (a critical error when it is not).
    std::variant<HostDrive*, DosError> readyDrive(Registers& r, char letter, bool writing);
    // The name at `at`, made canonical, on a ready drive, in a directory that exists; or
    // nothing, after failing the call. With wildcards the location is the directory's.
    struct Named {
        DosPath path;
        HostDrive* drive;
        HostDrive::Location location;
    };
    std::optional<Named> named(Registers& r, FarPtr at, bool writing, bool wildcards = false);

    void selectDrive(Registers& r);
    void deleteFile(Registers& r);
    void fileAttributes(Registers& r);
    void renameFile(Registers& r);
    void makeDirectory(Registers& r);
    void removeDirectory(Registers& r);
    void changeDirectory(Registers& r);
    void currentDirectory(Registers& r);
    void freeSpace(Registers& r);
    void driveParameterBlock(Registers& r);
    // INT 25h and 26h: absolute sectors, which no drive of this DOS has.
    void absoluteDisk(Registers& r);
    void findFirst(Registers& r);
    void findNext(Registers& r);
    void trueName(Registers& r);

  private:
    Canonical canonicalRules(bool wildcards = false);
    // The same as named() for DS:DX, which must name something that exists (else the call
    // fails with `missing`).
    std::optional<Named> existing(Registers& r, bool writing, DosError missing);
    std::uint8_t criticalError(Registers& r, std::uint8_t drive, bool writing,
                               std::uint8_t errorCode);
    bool findFrom(FindData data, HostDrive& drive, const DosPath& directory);
    DosError missingDirectory(HostDrive& drive, const DosPath& directory);

    ProcessControl& processes_;
    std::vector<std::unique_ptr<HostDrive>> drives_; // index: drive letter - 'A'
    std::array<std::vector<std::string>, 26> currentDirectories_;
    std::vector<std::unique_ptr<CharacterDevice>> devices_;
    std::vector<DosPath> searchedDirectories_;
};

} // namespace platform::dos
