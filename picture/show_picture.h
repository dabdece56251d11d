#pragma once
// The title picture: a PCX file shown full screen in a graphics mode for a given time, or until
// a key is pressed, then 80-column colour text mode again.

#include <cstdint>
#include <string_view>

#include "platform/toolkit/toolkit.h"

namespace picture {

// The longest file name taken; the rest is cut.
constexpr std::size_t kNameLength = 80;

// Shows the picture in `name` for `seconds` (a key ends the wait early; 0 waits for a key),
// then sets text mode 3. A monochrome display, or a name whose extension is none of the
// picture's, only beeps. A file that cannot be opened, read as a picture or shown ends the
// program: a beep, text mode 3, "ERROR" and the message on standard output, exit code 0.
void ShowPicture(platform::toolkit::Toolkit& toolkit, std::string_view name, std::uint16_t seconds);

} // namespace picture
