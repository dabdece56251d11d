#pragma once
// Displaying one PCX file: the header checks, the mode, the palette and the scan lines written
// straight into video memory. The file comes through `PictureFile` (DOS in the program, bytes
// in memory for the fuzzer); the outcome says which fatal message, if any, the caller shows.

#include <cstdint>
#include <optional>
#include <span>

#include "picture/pcx.h"
#include "platform/machine/machine.h"

namespace picture {

// An open file of bytes.
class PictureFile {
  public:
    virtual ~PictureFile() = default;
    // Reads up to `into.size()` bytes at the current position; how many it read.
    virtual std::size_t read(std::span<std::uint8_t> into) = 0;
    virtual bool seek(std::uint32_t position) = 0;
    virtual std::optional<std::uint32_t> size() = 0;
    virtual bool close() = 0;
};

// The display types of the screen library.
namespace display {
constexpr int kMonochrome = 0;
constexpr int kCga = 1;
constexpr int kMcga = 2;
constexpr int kEga = 3;
constexpr int kVga = 4;
constexpr int kProfessional = 5;
} // namespace display

// The display type, from the display combination code (INT 10h 1A00h), else the EGA
// information (INT 10h 12h), else the equipment word.
int DisplayType(platform::Machine& machine);

enum class DisplayOutcome {
    Shown,
    NotPcx,           // "This is not a valid PCX image file."
    WrongFormat,      // "PCX file in wrong format - must be a CGA, EGA, VGA, or MCGA image"
    ModeNotSupported, // "Mode not supported"
    CloseFailed,      // "Error closing file - NAME - disk may be full"
};

// Needs `scratch`: kPaletteBytes of the program's memory, for the palette tables it hands the
// video BIOS. The file is closed on every outcome but ModeNotSupported (a fatal stop that DOS
// tidies up after).
DisplayOutcome DisplayFile(platform::Machine& machine, platform::FarPtr scratch, PictureFile& file,
                           const PictureName& name, int displayType);

} // namespace picture
