/*
 * Holds cut, which shortens text to a length and returns shorter text unchanged.
 */
#include "shell/state.h"

#include <algorithm>

namespace shell {

std::string cut(std::string text, std::size_t length) {
    if (text.size() > length) {
        text.resize(length);
    }
    return text;
}

} // namespace shell
