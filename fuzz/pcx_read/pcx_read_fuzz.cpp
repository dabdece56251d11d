// PCX files from anywhere, displayed on a VGA: whatever the header and the data say, the
// display ends with an outcome, and nothing outside video memory changes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/display.h"
#include "platform/drivers/pc_hardware.h"

namespace {

using namespace picture;

// The file's bytes in memory.
class MemoryFile final : public PictureFile {
  public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(std::span<std::uint8_t> into) override {
        const std::size_t n = std::min(into.size(), size_ - std::min(at_, size_));
        std::copy_n(data_ + at_, n, into.begin());
        at_ += n;
        return n;
    }
    bool seek(std::uint32_t position) override {
        at_ = position;
        return true;
    }
    std::optional<std::uint32_t> size() override {
        at_ = size_;
        return static_cast<std::uint32_t>(size_);
    }
    bool close() override { return true; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Conventional memory a stray write below or above video memory would hit.
constexpr platform::Linear kGuard = 0x90000;
constexpr std::size_t kGuardSize = 0x10000;
const platform::FarPtr kScratch{0x8000, 0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::PcHardware pc;
    static std::vector<std::uint8_t> guard(kGuardSize, 0x5A);
    pc.machine().memory().write(kGuard, guard);

    // The last byte picks the name's extension and whether it asks for the built-in palette.
    static const char* const kNames[] = {"FUZZ.PCX", "FUZZ.P13", "FUZZ.P14",  "FUZZ.P16",
                                         "FUZZ.P18", "FUZZ.P40", "FUZZ_.PCX", "FUZZ_.P13"};
    const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
    const PictureName name = readPictureName(kNames[pick % std::size(kNames)]);
    const int type = (pick & 0x80) != 0 ? display::kMcga : display::kVga;

    MemoryFile file(data, size);
    DisplayFile(pc.machine(), kScratch, file, name, type);

    std::vector<std::uint8_t> after(kGuardSize);
    pc.machine().memory().read(kGuard, after);
    if (after != guard) {
        std::abort();
    }
    return 0;
}
