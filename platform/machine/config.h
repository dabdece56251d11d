#pragma once
// The hardware a machine is built with. Tests choose it; a terminal session uses the defaults.

#include <cstdint>
#include <string>

namespace platform {

enum class VideoAdapter { Mda, Cga, Ega, Vga, Mcga };

constexpr bool isMonochrome(VideoAdapter a) {
    return a == VideoAdapter::Mda;
}

struct MachineConfig {
    VideoAdapter adapter = VideoAdapter::Vga;
    bool mouse = true;            // a mouse driver answers INT 33h
    bool enhancedKeyboard = true; // 101/102-key keyboard: bit 4 of 0040:0096
    std::uint16_t conventionalKb = 640;
    // Expanded memory in KiB (pages of 16 KiB) behind an expanded memory manager at INT 67h.
    // 0: no manager, and INT 67h stays 0000:0000.
    std::uint32_t expandedKb = 4096;
    // Extended memory in KiB above the HMA, managed by an XMS driver found through INT 2Fh.
    // 0: no XMS driver.
    std::uint32_t extendedKb = 4096;
    // The serial ports that exist: bit 0 the UART at 3F8h, bit 1 at 2F8h, bit 2 at 3E8h, bit 3
    // at 2E8h. The BIOS numbers those it finds COM1, COM2, ... in this order.
    std::uint8_t serialPorts = 0b0001;
    // The parallel ports that exist: bit 0 at 378h, bit 1 at 278h, bit 2 at 3BCh; LPT1, LPT2,
    // ... in this order.
    std::uint8_t parallelPorts = 0b001;
    // The drive letters of CD-ROM drives ("E", "EF"); empty: no CD-ROM extensions answer
    // INT 2Fh function 15h.
    std::string cdromDrives{};
};

} // namespace platform
