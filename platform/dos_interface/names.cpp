/*
 * Upper-cases a whole string byte by byte with DOS's a-to-z rule.
 */
#include "platform/dos_interface/names.h"

namespace platform::dos {

std::string upperCase(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        c = upperCase(c);
    }
    return out;
}

} // namespace platform::dos
