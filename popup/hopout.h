#pragma once
// hopout, the resident pop-up command shell, as DOS runs it: its entry shows the option help,
// unloads a resident copy, refuses a second copy, or goes resident with only its kernel left
// in conventional memory.
//
//     dos.programs().add(popup::kProgramFileName, popup::HopoutProgram());

#include <cstdint>
#include <string>

#include "platform/dos_interface/program.h"
#include "popup/manager.h"
#include "popup/options.h"

namespace popup {

inline constexpr const char* kProgramFileName = "HOPOUT.EXE";

// `programName` (at most 6 characters) is the name in its messages and the name its resident
// copy is found by: a copy of the program file with another name patched in is another program.
platform::dos::Program HopoutProgram(std::string programName = kProgramName);

// The screen library's delay calibration: delay-loop passes per millisecond. The simulated PC
// moves memory in no time, so it counts as a fast machine.
inline constexpr std::uint16_t kDelayCalibration = 8000;

// The swap directory check before going resident to the disk: the first swap file can be
// created there (or exists already), and the drive has room for the image (twice, unless in
// single-file mode).
bool CheckSwapPath(Manager& m, const std::string& directory, std::uint16_t paragraphs,
                   bool singleFile);

} // namespace popup
