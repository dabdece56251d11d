/*
 * Paints the title picture into a 16-colour indexed image and encodes it as PCX. TitleImage paints
 * layers back to front: sky, radar scope, floor, the two tanks with shield and shell, the big
 * name, then the text lines. Each later layer overwrites the pixels under it, so the call order is
 * the stacking order. Gradients come from ordered dithering between palette indices in mix and
 * ramp, since only 16 colours exist. TitlePcx copies the palette into the PCX header and gives the
 * writer a callback that reads pixels from the image, so the image must outlive that call.
 */
#include "kit/title/title_picture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string_view>
#include <vector>

#include "picture/pcx_writer.h"
#include "platform/host/font.h"

namespace kit {

namespace {

using platform::bios::Rgb;
using platform::host::IndexedImage;

// The colours by what they are used for.
namespace colour {
// Each value is an index into kPalette, so reordering kPalette changes what every name means.
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kNavy = 1;
constexpr std::uint8_t kPlum = 3;
constexpr std::uint8_t kViolet = 4;
constexpr std::uint8_t kMagenta = 5;
constexpr std::uint8_t kPink = 6;
constexpr std::uint8_t kDeepTeal = 7;
constexpr std::uint8_t kTeal = 8;
constexpr std::uint8_t kCyan = 9;
constexpr std::uint8_t kSteel = 10;
constexpr std::uint8_t kGrey = 11;
constexpr std::uint8_t kWhite = 12;
constexpr std::uint8_t kFlame = 13;
constexpr std::uint8_t kOrange = 14;
constexpr std::uint8_t kYellow = 15;
} // namespace colour

// The entry count, 16, must match image_.colours in Canvas and the 16-entry loop in TitlePcx.
constexpr std::array<Rgb, 16> kPalette{{
    {0, 0, 0},
    {0, 0, 85},
    {0, 0, 170},
    {85, 0, 85},
    {85, 0, 170},
    {170, 0, 170},
    {255, 85, 255},
    {0, 85, 85},
    {0, 170, 170},
    {85, 255, 255},
    {85, 85, 85},
    {170, 170, 170},
    {255, 255, 255},
    {255, 85, 0},
    {255, 170, 0},
    {255, 255, 85},
}};

// The scope spans rows kHorizon - kScopeRadius to kHorizon - 1, which is rows 70 to 299.
constexpr int kHorizon = 300;
constexpr int kScopeRadius = 230;
constexpr double kSweepDegrees = 58; // where the radar's arm points, from the left horizon
constexpr double kTrailDegrees = 50; // the fading trail behind it

// Ordered dithering: which of two colours a pixel takes for a mix of `t` (0 to 1) of the second.
constexpr std::array<std::array<int, 4>, 4> kBayer{{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

// A cell takes `b` when t*16 exceeds its threshold plus 0.5. At t = 0 every cell takes `a`, and at
// t = 1 every cell takes `b`, since 16 > 15.5. At t = 0.5, the 8 cells with thresholds 0 to 7 take
// `b`.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, double t, int x, int y) {
    return t * 16 > kBayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] + 0.5
               ? b
               : a;
}

// A smooth run through several colours, `t` from 0 (the first) to 1 (the last).
std::uint8_t ramp(std::initializer_list<std::uint8_t> colours, double t, int x, int y) {
    const std::vector<std::uint8_t> c(colours);
    // With four colours and t = 0.5, at = 1.5, so i = 1 and the pixel mixes colours 1 and 2 half
    // and half.
    const double at = std::clamp(t, 0.0, 1.0) * static_cast<double>(c.size() - 1);
    // At t = 1, at is 3, but i is clamped to 2 so the fraction is 1 and gives the last colour. The
    // clamp needs at least two colours.
    const auto i = std::min(static_cast<std::size_t>(at), c.size() - 2);
    return mix(c[i], c[i + 1], at - static_cast<double>(i), x, y);
}

// A small hash of a position, for stars that are the same on every run.
std::uint32_t scatter(int x, int y) {
    // Unsigned multiplication wraps modulo 2^32, so the same (x, y) always gives the same hash.
    auto h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Owns the image being painted. Shapes may run past the edges because put drops any pixel outside
// the image.
class Canvas {
  public:
    Canvas() {
        image_.width = kTitleWidth;
        image_.height = kTitleHeight;
        image_.colours = 16;
        // Every pixel starts as index 0, black.
        image_.pixels.assign(static_cast<std::size_t>(kTitleWidth * kTitleHeight), 0);
        std::copy(kPalette.begin(), kPalette.end(), image_.palette.begin());
    }

    void put(int x, int y, std::uint8_t c) {
        if (x >= 0 && x < kTitleWidth && y >= 0 && y < kTitleHeight) {
            image_.pixels[static_cast<std::size_t>(y * kTitleWidth + x)] = c;
        }
    }
    std::uint8_t at(int x, int y) const { return image_.at(x, y); }

    // Both corners are inclusive. When x1 > x2 or y1 > y2, nothing is drawn.
    void fillRect(int x1, int y1, int x2, int y2, std::uint8_t c) {
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                put(x, y, c);
            }
        }
    }
    // Tests each pixel of the bounding box against the normalised equation dx² + dy² ≤ 1.
    void fillEllipse(int cx, int cy, int rx, int ry, std::uint8_t c) {
        for (int y = cy - ry; y <= cy + ry; ++y) {
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = (x - cx) / double(rx), dy = (y - cy) / double(ry);
                if (dx * dx + dy * dy <= 1.0) {
                    put(x, y, c);
                }
            }
        }
    }
    void line(double x1, double y1, double x2, double y2, std::uint8_t c, int thickness = 1) {
        // steps is the longer axis span plus one, so consecutive samples move less than a pixel.
        // For (0,0) to (10,3), steps = 11 and the loop places 12 samples.
        const int steps = static_cast<int>(std::max(std::abs(x2 - x1), std::abs(y2 - y1))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = i / double(steps);
            const int x = static_cast<int>(std::lround(x1 + (x2 - x1) * t));
            const int y = static_cast<int>(std::lround(y1 + (y2 - y1) * t));
            // Each sample is a thickness-by-thickness square with its top-left corner on the line.
            fillRect(x, y, x + thickness - 1, y + thickness - 1, c);
        }
    }

    // Moves the image out and leaves the canvas empty, so this is called once, after all painting.
    IndexedImage take() { return std::move(image_); }

  private:
    IndexedImage image_;
};

// The glyph of the host font on its 8x8 grid (the font doubles each row to 16).
bool glyphBit(char ch, int column, int row) {
    const auto rows = platform::host::glyph(static_cast<std::uint8_t>(ch));
    // Reads only the even rows of the 16-row glyph. The mask 0x80 >> column makes column 0 the
    // leftmost bit.
    return (rows[static_cast<std::size_t>(row * 2)] & (0x80 >> column)) != 0;
}

// Where the letters of `text` cover, `scale` pixels for each pixel of the 8x8 font.
struct TextMask {
    int x, y, scale;
    std::string_view text;

    int width() const { return static_cast<int>(text.size()) * 8 * scale; }
    int height() const { return 8 * scale; }
    bool covers(int px, int py) const {
        if (px < x || py < y || px >= x + width() || py >= y + height()) {
            return false;
        }
        // With scale 9, an offset of 80 px gives font column 8, which is column 0 of the second
        // character.
        const int cx = (px - x) / scale, cy = (py - y) / scale;
        return glyphBit(text[static_cast<std::size_t>(cx / 8)], cx % 8, cy);
    }
};

void drawSky(Canvas& c) {
    for (int y = 0; y < kHorizon; ++y) {
        // The 1.6 power keeps the dark colours longer near the top. At y = 150, t ≈ 0.33, which
        // lands near navy.
        const double t = std::pow(y / double(kHorizon), 1.6);
        for (int x = 0; x < kTitleWidth; ++x) {
            c.put(
                x, y,
                ramp({colour::kBlack, colour::kNavy, colour::kViolet, colour::kMagenta}, t, x, y));
            const std::uint32_t h = scatter(x, y);
            // About 2 pixels in 1000 become stars, and only in rows more than 60 above the
            // horizon.
            if (y < kHorizon - 60 && h % 1000 < 2) {
                c.put(x, y,
                      h % 7 == 0 ? colour::kWhite : (h % 3 == 0 ? colour::kCyan : colour::kGrey));
            }
        }
    }
}

// The radar scope: a half disc on the horizon with its range rings, its spokes, the sweeping
// arm with its fading trail, and two echoes.
void drawScope(Canvas& c) {
    constexpr int cx = kTitleWidth / 2;
    // Only rows above the horizon are scanned, so the scope is the upper half of a disc.
    for (int y = kHorizon - kScopeRadius; y < kHorizon; ++y) {
        for (int x = cx - kScopeRadius; x <= cx + kScopeRadius; ++x) {
            const double dx = x - cx, dy = kHorizon - y;
            const double r = std::hypot(dx, dy);
            if (r > kScopeRadius) {
                continue;
            }
            // A pixel level with the centre on the left gets 0°, straight up gets 90°, and level
            // on the right gets 180°.
            const double angle = std::atan2(dy, -dx) * 180 / std::numbers::pi; // 0 at the left
            const double behind = kSweepDegrees - angle;
            std::uint8_t p =
                mix(colour::kBlack, colour::kDeepTeal, 0.25 + 0.3 * (1 - r / kScopeRadius), x, y);
            // The trail covers angles 8° to 58°. It is brightest (cyan) at the arm and fades to
            // deep teal at its far end.
            if (behind >= 0 && behind < kTrailDegrees) {
                p = ramp({colour::kDeepTeal, colour::kTeal, colour::kCyan},
                         1 - behind / kTrailDegrees, x, y);
            }
            const double ring = std::fmod(r, kScopeRadius / 4.0);
            // Rings lie every 57.5 px, and the outer 3 px form a cyan rim. Rings override the
            // trail.
            if (ring < 1.5 || r > kScopeRadius - 3) {
                p = r > kScopeRadius - 3 ? colour::kCyan : colour::kTeal;
            }
            // Spokes every 30° are about 1.2° wide and start beyond radius 12. They override
            // rings.
            const double spoke = std::fmod(angle + 360, 30);
            if ((spoke < 0.6 || spoke > 29.4) && r > 12) {
                p = colour::kTeal;
            }
            c.put(x, y, p);
        }
    }
    const double a = kSweepDegrees * std::numbers::pi / 180;
    // The x offset is negated to match the left-based angle, so the arm ends about 122 px left of
    // centre and 195 px above the horizon.
    c.line(cx, kHorizon, cx - kScopeRadius * std::cos(a), kHorizon - kScopeRadius * std::sin(a),
           colour::kWhite, 2);
    for (auto [ex, ey] :
         {std::pair{cx - 120, kHorizon - 120}, std::pair{cx + 70, kHorizon - 160}}) {
        c.fillEllipse(ex, ey, 5, 5, colour::kYellow);
        c.fillEllipse(ex, ey, 2, 2, colour::kWhite);
    }
}

// The arena floor: a grid running to the horizon, glowing where it is near.
void drawFloor(Canvas& c) {
    constexpr double kEye = 180; // the floor's nearest row is this far below the horizon
    for (int y = kHorizon; y < kTitleHeight; ++y) {
        // Counts from 1 at the horizon row, so it is never zero as a divisor.
        const double below = y - kHorizon + 1;
        for (int x = 0; x < kTitleWidth; ++x) {
            const double t = below / kEye;
            // The ramp runs from magenta at the horizon to black 180 rows below, where ramp clamps
            // t.
            c.put(x, y,
                  ramp({colour::kMagenta, colour::kPlum, colour::kNavy, colour::kBlack},
                       std::sqrt(t), x, y));
            // Lines across run to the vanishing point; one every 48 units at the nearest row.
            const double u = (x - kTitleWidth / 2.0) / below * kEye / 48;
            // The screen distance from the nearest line scales with `below`. At below = 180, lines
            // are 48 px apart, and at below = 18, 4.8 px apart.
            const double off = std::abs(u - std::round(u)) * 48 * below / kEye;
            // The width limit 0.5 + t thickens the lines lower down.
            if (off < 0.5 + t) {
                c.put(x, y, t > 0.35 ? colour::kPink : colour::kMagenta);
            }
        }
    }
    // Depth grows by ×1.32 per line, giving 14 lines at y = 300 + 180/depth that bunch towards the
    // horizon. Depths 1 and 1.32 are two rows thick, and depths below 2.2 are pink.
    for (double depth = 1; depth < 40; depth *= 1.32) {
        const int y = kHorizon + static_cast<int>(std::lround(kEye / depth));
        const std::uint8_t p = depth < 2.2 ? colour::kPink : colour::kMagenta;
        c.fillRect(0, y, kTitleWidth - 1, y + (depth < 1.6 ? 1 : 0), p);
    }
    // Drawn last so the band covers rows 299 and 300 over both sky and floor.
    c.fillRect(0, kHorizon - 1, kTitleWidth - 1, kHorizon, colour::kPink);
}

// A tank on tracks with its turret, its gun towards `facing` (+1 right, -1 left).
void drawRobot(Canvas& c, int x, int y, int facing) {
    // Drawn first so the tracks and hull cover most of it.
    c.fillEllipse(x, y + 18, 64, 9, colour::kBlack); // shadow
    c.fillRect(x - 52, y - 2, x + 52, y + 16, colour::kSteel);
    c.fillRect(x - 52, y - 2, x + 52, y - 1, colour::kGrey);
    for (int w = -42; w <= 42; w += 21) {
        c.fillEllipse(x + w, y + 7, 8, 8, colour::kBlack);
        c.fillEllipse(x + w, y + 7, 5, 5, colour::kGrey);
    }
    for (int row = 0; row < 18; ++row) { // the hull, narrowing upwards
        // Integer halving narrows the hull from a half-width of 46 at row 0 to 38 at row 17.
        const int half = 46 - row / 2;
        c.fillRect(x - half, y - 3 - row, x + half, y - 3 - row,
                   row < 2 ? colour::kDeepTeal : colour::kTeal);
    }
    c.fillRect(x - 37, y - 20, x + 37, y - 20, colour::kCyan);
    c.fillRect(x + facing * 8, y - 34, x + facing * 62, y - 30, colour::kGrey);
    c.fillRect(x + facing * 8, y - 34, x + facing * 62, y - 34, colour::kWhite);
    c.fillEllipse(x, y - 22, 22, 14, colour::kTeal);
    c.fillEllipse(x - 4 * facing, y - 25, 14, 7, colour::kCyan);
    c.fillEllipse(x - 4 * facing, y - 25, 9, 4, colour::kTeal);
    // The mast leans away from the side the gun points to.
    c.line(x - 10 * facing, y - 34, x - 16 * facing, y - 50, colour::kGrey, 2); // the radar mast
    c.fillEllipse(x - 16 * facing, y - 52, 7, 3, colour::kCyan);
}

void drawBattle(Canvas& c) {
    drawRobot(c, 150, 420, +1);
    drawRobot(c, 500, 388, -1);
    // The right one has raised its shield.
    for (int deg = 0; deg < 360; deg += 3) {
        // 120 dots every 3° trace the shield's outline. Consecutive dots alternate colour because
        // the angles alternate between even and odd.
        const double a = deg * std::numbers::pi / 180;
        c.fillRect(
            static_cast<int>(500 + 84 * std::cos(a)), static_cast<int>(376 + 52 * std::sin(a)),
            static_cast<int>(501 + 84 * std::cos(a)), static_cast<int>(377 + 52 * std::sin(a)),
            deg % 2 == 0 ? colour::kCyan : colour::kWhite);
    }
    // The left one fires: a flash at the muzzle and a shell arcing over.
    const double sx = 214, sy = 388, ex = 418, ey = 352;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        // The shell rises 70·sin(πt) above the straight path, which is 70 px at the midpoint.
        const double x = sx + (ex - sx) * t,
                     y = sy + (ey - sy) * t - 70 * std::sin(std::numbers::pi * t);
        // Skipping every third sample makes the trail dashed. Samples with t > 0.8, the last eight
        // drawn, are yellow.
        if (i % 3 != 2) {
            c.fillRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + 1,
                       static_cast<int>(y) + 1, t > 0.8 ? colour::kYellow : colour::kOrange);
        }
    }
    c.fillEllipse(static_cast<int>(ex), static_cast<int>(ey), 5, 5, colour::kYellow);
    c.fillEllipse(static_cast<int>(ex), static_cast<int>(ey), 2, 2, colour::kWhite);
    for (int r = 0; r < 8; ++r) {
        const double a = r * std::numbers::pi / 4;
        // Eight rays every 45°, 14 px across and 10 px down.
        c.line(sx, sy, sx + 14 * std::cos(a), sy + 10 * std::sin(a),
               r % 2 ? colour::kOrange : colour::kYellow, 2);
    }
    c.fillEllipse(static_cast<int>(sx), static_cast<int>(sy), 5, 4, colour::kWhite);
}

// The name: big letters in a fire gradient over a dark outline and a deep magenta extrusion.
void drawName(Canvas& c) {
    // This mask only supplies the width. At scale 9, each letter is 72 px square.
    const TextMask name{0, 58, 9, "CORVATEK"};
    const TextMask mask{(kTitleWidth - name.width()) / 2 + 4, name.y, name.scale, name.text};
    constexpr int kDepth = 9;
    const auto near = [&](int x, int y, int d) {
        for (int dy = -d; dy <= d; ++dy) {
            for (int dx = -d; dx <= d; ++dx) {
                if (mask.covers(x + dx, y + dy)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The box covers the letters, the 9 px extrusion and a 3 px margin for the outline.
    for (int y = mask.y - 3; y < mask.y + mask.height() + kDepth + 3; ++y) {
        for (int x = mask.x - 3; x < mask.x + mask.width() + kDepth + 3; ++x) {
            int depth = -1;
            // Counting down keeps the smallest k, so each pixel takes the shade of the nearest
            // extrusion layer.
            for (int k = kDepth; k >= 1; --k) {
                if (mask.covers(x - k, y - k)) {
                    depth = k;
                }
            }
            if (mask.covers(x, y)) {
                const double t = (y - mask.y) / double(mask.height());
                std::uint8_t p = ramp(
                    {colour::kYellow, colour::kOrange, colour::kFlame, colour::kPink}, t, x, y);
                // A pixel whose point 2 px above or 2 px left is off the letter gets a white
                // highlight.
                const bool edge = !mask.covers(x, y - 2) || !mask.covers(x - 2, y);
                c.put(x, y, edge ? colour::kWhite : p);
            } else if (depth > 0) {
                // The extrusion darkens away from the face: magenta, then violet, then plum.
                c.put(x, y,
                      depth < 4 ? colour::kMagenta : (depth < 7 ? colour::kViolet : colour::kPlum));
            } else if (near(x, y, 2) || near(x - kDepth, y - kDepth, 2)) {
                c.put(x, y, colour::kBlack);
            }
        }
    }
}

// Text in the host font with a shadow: each font pixel `scale` pixels wide, twice that high.
void drawText(Canvas& c, std::string_view text, int y, int scale, std::uint8_t ink, int x = -1) {
    const int width = static_cast<int>(text.size()) * 8 * scale;
    if (x < 0) {
        x = (kTitleWidth - width) / 2;
    }
    // The shadow pass at +2 runs first so the ink drawn after it covers its overlap.
    for (int shadow : {2, 0}) {
        for (int py = 0; py < 16 * scale; ++py) {
            for (int px = 0; px < width; ++px) {
                // Each font pixel is `scale` wide and 2·scale high, giving 16·scale rows in all.
                const int col = px / scale, row = py / (2 * scale);
                if (glyphBit(text[static_cast<std::size_t>(col / 8)], col % 8, row)) {
                    c.put(x + px + shadow, y + py + shadow, shadow != 0 ? colour::kBlack : ink);
                }
            }
        }
    }
}

} // namespace

IndexedImage TitleImage() {
    Canvas c;
    drawSky(c);
    drawScope(c);
    drawFloor(c);
    drawBattle(c);
    drawName(c);
    drawText(c, "ROBOT BATTLE PROGRAMMING TOOLS", 166, 2, colour::kCyan);
    drawText(c, "write it  -  compile it  -  send it into the arena", 214, 1, colour::kWhite);
    // An explicit x of 440 skips the centring.
    drawText(c, "the Corvatek tools team", 458, 1, colour::kGrey, 440);
    return c.take();
}

std::string TitlePcx(const IndexedImage& image) {
    picture::PcxImage pcx;
    // The PCX header stores the last column and row, not the width and height.
    pcx.xMax = static_cast<std::int16_t>(image.width - 1);
    pcx.yMax = static_cast<std::int16_t>(image.height - 1);
    for (std::size_t i = 0; i < 16; ++i) {
        pcx.palette[i * 3] = image.palette[i].red;
        pcx.palette[i * 3 + 1] = image.palette[i].green;
        pcx.palette[i * 3 + 2] = image.palette[i].blue;
    }
    // Captures the image by reference, so the lambda is valid only while `image` lives.
    pcx.pixel = [&image](int x, int y) { return image.at(x, y); };
    return picture::pcxFile(pcx);
}

} // namespace kit
