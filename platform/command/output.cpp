/*
 * Sends the command processor's output to standard output and its messages to standard error
 * through Client. It also keeps two flags: errors are dropped from abortCommand until
 * commandEnded, and errorOnConsole records whether any message reached the console.
 */
#include "platform/command/output.h"

#include <string>

#include "platform/command/device_bits.h"

namespace platform::command {

void Output::print(std::string_view text) {
    dos_.write(handle::kOutput, text);
}

void Output::printLine(std::string_view text) {
    dos_.write(handle::kOutput, std::string(text) + "\r\n");
}

void Output::error(std::string_view message) {
    if (commandAborted_) {
        return;
    }
    dos_.write(handle::kError, std::string(message) + "\r\n");
    const Result<> info = dos_.deviceInformation(handle::kError);
    // This flag never goes back to false.
    errorOnConsole_ =
        errorOnConsole_ || (info && device_bits::leadsTo(info.value, device_bits::kConsoleOut));
}

void Output::pause() {
    print("Press any key to continue . . .");
    // A zero key is the prefix of an extended key. The second read takes its scan code so that it
    // is not left waiting as the next input.
    if (dos_.readKey() == 0) {
        dos_.readKey(); // the scan code of an extended key
    }
    printLine();
}

} // namespace platform::command
