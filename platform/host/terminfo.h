#pragma once
// What the terminal's terminfo entry says about the few things the front end takes from it:
// the alternate screen, the cursor, the colours and the keys. Kept apart because the terminfo
// headers define macros with common names.

#include <string>
#include <vector>

#include "platform/host/terminal_input.h"

namespace platform::host {

struct TerminfoEntry {
    bool found = false; // $TERM has an entry; otherwise the fields hold xterm's values
    std::string enterAlternateScreen = "\x1b[?1049h";
    std::string leaveAlternateScreen = "\x1b[?1049l";
    std::string hideCursor = "\x1b[?25l";
    std::string showCursor = "\x1b[?25h";
    int colours = 8;
    bool cursorShapes = false;     // the cursor's shape can be set (DECSCUSR)
    std::vector<KeySequence> keys; // the key capabilities the entry lists
};

// The entry for $TERM, read for the terminal on `fd`.
TerminfoEntry loadTerminfo(int fd);

} // namespace platform::host
