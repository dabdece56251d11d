/*
 * Checks the code page 437 glyph table, the lookup from a character back to its code, and UTF-8
 * encoding.
 */
#include "platform/host/code_page_437.h"

#include <gtest/gtest.h>

#include <set>

namespace platform::host {
namespace {

TEST(CodePage437, EveryCodeHasItsOwnVisibleGlyph) {
    std::set<char32_t> seen;
    // Codes 1 to 255 must each map to a distinct printable character, none below space and none
    // DEL, so every glyph on the screen leads back to one code.
    for (int code = 1; code < 256; ++code) {
        const char32_t glyph = kCodePage437[code];
        EXPECT_GE(glyph, U' ') << "code " << code;
        EXPECT_NE(glyph, 0x7F) << "code " << code;
        EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
    }
    // Code 0 shows as a blank.
    EXPECT_EQ(kCodePage437[0], U' ');
}

TEST(CodePage437, GlyphsOfTheControlRangeAndTheBoxDrawing) {
    struct Case {
        std::uint8_t code;
        char32_t glyph;
    };
    const Case cases[] = {
        {0x01, U'☺'}, {0x03, U'♥'}, {0x0D, U'♪'}, {0x10, U'►'}, {0x1A, U'→'},      {0x1F, U'▼'},
        {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9E, U'₧'}, {0xB0, U'░'}, {0xB3, U'│'},      {0xBA, U'║'},
        {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDA, U'┌'}, {0xDB, U'█'},      {0xE1, U'ß'},
        {0xE6, U'µ'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'}, {'A', U'A'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kCodePage437[c.code], c.glyph) << "code " << int(c.code);
    }
}

TEST(CodePage437, EveryGlyphLeadsBackToItsCode) {
    for (int code = 1; code < 256; ++code) {
        EXPECT_EQ(codePage437From(kCodePage437[code]), code) << "code " << code;
    }
    // A space gives 20h, not 0, though code 0 also shows as a space; a character with no glyph,
    // and NUL, give nullopt.
    EXPECT_EQ(codePage437From(U' '), 0x20);
    // Lookalikes map too: Greek beta reads as ß at E1h and Greek mu as the micro sign at E6h.
    EXPECT_EQ(codePage437From(U'β'), 0xE1);
    EXPECT_EQ(codePage437From(U'μ'), 0xE6);
    EXPECT_EQ(codePage437From(U'€'), std::nullopt);
    EXPECT_EQ(codePage437From(U'\0'), std::nullopt);
}

TEST(CodePage437, Utf8OfOneToFourBytes) {
    std::string out;
    // One character of each UTF-8 length: 1, 2, 3 and 4 bytes.
    appendUtf8(out, U'A');
    appendUtf8(out, U'é');
    appendUtf8(out, U'═');
    appendUtf8(out, U'😀');
    EXPECT_EQ(out, "Aé═😀");
}

} // namespace
} // namespace platform::host
