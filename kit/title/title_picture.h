#pragma once
// The starter kit's title picture: a radar scope rising over a grid arena, two robots at war on
// it and the name above, drawn in 640x480 with 16 colours. The colours use only the levels 0,
// 85, 170 and 255 of each component, which every palette path keeps exactly (an EGA palette
// register's two bits, the VGA's six).

#include <array>
#include <cstdint>
#include <string>

#include "platform/host/graphics_image.h"

namespace kit {

constexpr int kTitleWidth = 640;
constexpr int kTitleHeight = 480;

// The picture; the same on every call.
platform::host::IndexedImage TitleImage();

// The picture as a PCX file of four planes (the 640x480 16-colour mode).
std::string TitlePcx(const platform::host::IndexedImage& image);

} // namespace kit
