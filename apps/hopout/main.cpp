// hopout in the terminal: HOPOUT.EXE runs on a PC whose drive C: is the current directory, with
// its messages on standard output (so "hopout /?" can be piped). The PC ends with the run, so a
// copy that went resident is unloaded again, and its swap files go with it.
//
//     hopout [/?] [options]

#include <string>
#include <vector>

#include "apps/hopout/unload.h"
#include "platform/host/runner.h"
#include "platform/host/terminal_run.h"
#include "popup/hopout.h"

int main(int argc, char** argv) {
    platform::host::DosComputer computer;
    computer.programs().add(popup::kProgramFileName, popup::HopoutProgram());
    const int code = platform::host::runInTerminal(computer, popup::kProgramFileName,
                                                   std::vector<std::string>(argv + 1, argv + argc));
    popup::UnloadQuietly(computer.dos());
    return code;
}
