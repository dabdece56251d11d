/*
 * Checks View, which reads and writes the fields of a structure laid out in emulated memory from a
 * far-pointer base. Values are set through the view and then read back straight from Memory at the
 * base plus each field's offset, so both the offset and the little-endian byte order are tested.
 * Counted and zero-terminated strings are checked to stay inside a Bytes field's room, and to be
 * cut when they are longer than it.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/machine/view.h"

namespace platform {
namespace {

// A made-up structure with one field of each kind.
namespace sample {
// The offsets pack the fields with no gaps: word takes bytes 1-2, count 3-6, the three 4-byte far
// pointers 7-18, pair 19-22 and name the six bytes 23-28.
inline constexpr Field<std::uint8_t> flag{0};
inline constexpr Field<std::uint16_t> word{1};
inline constexpr Field<std::uint32_t> count{3};
inline constexpr FieldArray<FarPtr, 3> vectors{7};
inline constexpr FieldArray<std::uint16_t, 2> pair{19};
inline constexpr Bytes name{23, 6};
} // namespace sample

TEST(View, FieldsReadAndWriteLittleEndianAtTheirOffsetsFromTheBase) {
    Memory memory;
    View v(memory, FarPtr{0x1234, 0x0010});
    const Linear base = FarPtr{0x1234, 0x0010}.linear();
    v.set(sample::word, 0xBEEF);
    v.set(sample::count, 0x11223344);
    // vectors[2] starts at 7 + 2 * 4 = 15, so its offset word sits at 15 and its segment at 17.
    v.set(sample::vectors[2], FarPtr{0xC000, 0x0100});
    v.set(sample::pair[1], 0x5566);
    EXPECT_EQ(memory.read16(base + 1), 0xBEEF);
    EXPECT_EQ(memory.read32(base + 3), 0x11223344u);
    EXPECT_EQ(memory.read16(base + 15), 0x0100) << "a far pointer is 4 bytes wide, offset first";
    EXPECT_EQ(memory.read16(base + 17), 0xC000);
    EXPECT_EQ(memory.read16(base + 21), 0x5566);
    EXPECT_EQ(v.get(sample::vectors[2]), (FarPtr{0xC000, 0x0100}));
    EXPECT_EQ(sample::vectors.bytes(), 12);
    // at keeps the base's segment and adds the field's offset to the base's offset.
    EXPECT_EQ(v.at(sample::name), (FarPtr{0x1234, 0x0010 + 23}));

    v.setFlag(sample::flag, true);
    EXPECT_EQ(memory.read8(base), 1);
    v.setFlag(sample::flag, false);
    EXPECT_FALSE(v.flag(sample::flag));
}

// Strings are cut to fit their room, leaving space for the length byte or the terminator.
TEST(View, StringsAreCutToTheirRoom) {
    struct Case {
        const char* text;
        const char* stored;
    };
    const Case cases[] = {{"", ""}, {"ABC", "ABC"}, {"ABCDE", "ABCDE"}, {"ABCDEFGH", "ABCDE"}};
    Memory memory;
    View v(memory, FarPtr{0x2000, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The fill is renewed for each case, so that 0xEE still sitting one byte past the room
        // shows that this case's writes stayed inside it.
        memory.fill(FarPtr{0x2000, 0}.linear(), 64, 0xEE);
        v.setCounted(sample::name, c.text);
        EXPECT_EQ(v.counted(sample::name), c.stored);
        EXPECT_EQ(memory.read8(v.at(sample::name)), std::string(c.stored).size());
        EXPECT_EQ(memory.read8(v.at(sample::name) + 6), 0xEE) << "nothing written past the room";

        v.setAsciiz(sample::name, c.text);
        EXPECT_EQ(v.asciiz(sample::name), c.stored);
        EXPECT_EQ(memory.read8(v.at(sample::name) + 6), 0xEE) << "nothing written past the room";
    }
}

TEST(View, ACountedStringLongerThanItsRoomReadsCut) {
    Memory memory;
    const FarPtr at{0x3000, 0x0017};
    writeCounted(memory, at, "LONGER THAN SIX");
    EXPECT_EQ(readCounted(memory, at), "LONGER THAN SIX");
    View v(memory, FarPtr{0x3000, 0});
    // The string was written at offset 0x17, which is name's offset 23 from this view's base. The
    // field reads those same bytes but keeps only the 5 characters that fit beside the length
    // byte.
    EXPECT_EQ(v.counted(sample::name), "LONGE");
}

} // namespace
} // namespace platform
