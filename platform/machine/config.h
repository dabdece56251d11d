#pragma once
// The hardware a machine is built with. Tests choose it; a terminal session uses the defaults.

#include <cstdint>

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
};

} // namespace platform
