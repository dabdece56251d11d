/*
 * Reads the current terminal's terminfo entry through curses: the alternate-screen, cursor and
 * colour capabilities, and the byte sequences for each key capability the input decoder knows.
 */
#include "platform/host/terminfo.h"

#include <curses.h>
#include <term.h>

namespace platform::host {

namespace {

std::optional<std::string> stringCapability(const char* name) {
    const char* value = tigetstr(name);
    // tigetstr gives null for an absent capability and (char*)-1 for a name that is not a string
    // capability; an empty string counts as absent too, so callers' value_or applies.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

TerminfoEntry loadTerminfo(int fd) {
    TerminfoEntry entry;
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) {
        // On failure the entry is returned default-constructed, with found never set.
        return entry;
    }
    entry.found = true;
    // Without an alternate screen the front end draws over the ordinary one.
    entry.enterAlternateScreen = stringCapability("smcup").value_or("");
    entry.leaveAlternateScreen = stringCapability("rmcup").value_or("");
    entry.hideCursor = stringCapability("civis").value_or(entry.hideCursor);
    entry.showCursor = stringCapability("cnorm").value_or(entry.showCursor);
    entry.colours = tigetnum("colors");
    entry.cursorShapes = stringCapability("Ss").has_value();
    for (const KeyCapability& capability : keyCapabilities()) {
        if (auto bytes = stringCapability(capability.name.c_str())) {
            entry.keys.push_back({*bytes, capability.key});
        }
    }
    del_curterm(cur_term);
    return entry;
}

} // namespace platform::host
