/*
 * These tests check how InputDecoder turns raw terminal bytes into PC-style events: KeyPress (scan
 * code, grey flag, modifiers), TypedCharacter (a code page 437 code) and MouseReport. decodeAll
 * feeds a whole string, drains next(), and then calls flushPartial() in place of the Escape
 * timeout to release whatever is still held. The parameterised cases cover many terminal spellings
 * of each key. Further tests give the decoder a table of terminfo sequences, check the
 * keyCapabilities() names, and feed input in pieces so that next() must return nothing while
 * hasPartial() holds. The PrintTo overloads make gtest failure messages readable.
 */
#include "platform/host/terminal_input.h"

#include <gtest/gtest.h>

#include <ostream>

namespace platform::bios {
// gtest finds this PrintTo by argument-dependent lookup in the type's own namespace. std::hex
// stays set on the stream, so the modifiers are printed in hex as well.
void PrintTo(const KeyPress& k, std::ostream* os) {
    *os << "key{scan " << std::hex << int(k.scanCode) << (k.extended ? " grey" : "") << " mods "
        << int(k.modifiers) << "}";
}
} // namespace platform::bios

namespace platform::host {

void PrintTo(const TypedCharacter& c, std::ostream* os) {
    *os << "char{" << std::hex << int(c.code) << "}";
}
void PrintTo(const MouseReport& m, std::ostream* os) {
    *os << "mouse{" << m.column << "," << m.row << " buttons " << int(m.buttons) << "}";
}

namespace {

using namespace bios::modifier;
using bios::KeyPress;
namespace scan = platform::scan;

constexpr std::uint8_t kAltShift = kAlt | kShift;
// These scan codes are used only in this file; the ctrl-letter case expects byte 0x01 to give
// key(kA, kCtrl), 0x18 kX and 0x1A kZ.
constexpr std::uint8_t kA = 0x1E;
constexpr std::uint8_t kH = 0x23;
constexpr std::uint8_t kX = 0x2D;
constexpr std::uint8_t kZ = 0x2C;
constexpr std::uint8_t kF4 = 0x3E;

// This builds a non-grey key, with the scan code, extended flag and modifiers in the order the
// braces give.
KeyPress key(std::uint8_t s, std::uint8_t m = 0) {
    return {s, false, m};
}
// This builds the same kind of key but with the extended flag set, which is the form the cursor
// and editing keys are expected in.
KeyPress ext(std::uint8_t s, std::uint8_t m = 0) {
    return {s, true, m};
}
TypedCharacter ch(std::uint8_t c) {
    return {c};
}

// Everything the bytes decode to, with the Escape timeout taken once no bytes are left.
std::vector<InputEvent> decodeAll(std::string_view bytes, InputDecoder decoder = InputDecoder{}) {
    std::vector<InputEvent> events;
    decoder.feed(bytes);
    while (auto e = decoder.next()) {
        events.push_back(*e);
    }
    // flushPartial() stands for the timeout expiring, and the second drain collects what it
    // releases. For example, a lone "\x1b" yields nothing until the flush, then yields
    // key(scan::kEscape).
    if (decoder.hasPartial()) {
        decoder.flushPartial();
        while (auto e = decoder.next()) {
            events.push_back(*e);
        }
    }
    // Every case must end with nothing held, so a single flush has to settle all partial input.
    EXPECT_FALSE(decoder.hasPartial());
    return events;
}

// bytes is a std::string because some cases contain a NUL byte. events is compared as a whole, so
// both order and count matter.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<InputEvent> events;
};

// Only the name is printed, so a failing case is reported by name rather than as its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Decoding : public testing::TestWithParam<Case> {};

// Comparing the whole vector means that an extra event, such as a stray typed '[' from an unknown
// sequence, fails the case just as a missing one does.
TEST_P(Decoding, GivesTheKeysAPcKeyboardWould) {
    EXPECT_EQ(decodeAll(GetParam().bytes), GetParam().events);
}

// This one KeyPress is the expected result for every spelling of Alt+F10, in the parameterised
// cases and in the terminfo tests.
const KeyPress kAltF10 = key(scan::kF10, kAlt);

INSTANTIATE_TEST_SUITE_P(
    Keys, Decoding,
    testing::Values(
        // Printable characters are typed; the keyboard finds their keys.
        Case{"characters", "aZ1!~ ", {ch('a'), ch('Z'), ch('1'), ch('!'), ch('~'), ch(' ')}},
        // Control keys.
        Case{"enter tab backspace",
             "\r\t\x7f",
             {key(scan::kEnter), key(scan::kTab), key(scan::kBackspace)}},
        Case{"ctrl letters", "\x01\x18\x1a", {key(kA, kCtrl), key(kX, kCtrl), key(kZ, kCtrl)}},
        Case{"ctrl h is not backspace", "\x08", {key(kH, kCtrl)}},
        Case{"ctrl enter and ctrl 2",
             std::string("\n\0", 2),
             {key(scan::kEnter, kCtrl), key(0x03, kCtrl)}},
        Case{"ctrl punctuation",
             "\x1c\x1d\x1e\x1f",
             {key(0x2B, kCtrl), key(0x1B, kCtrl), key(0x07, kCtrl), key(0x0C, kCtrl)}},
        Case{"lone escape", "\x1b", {key(scan::kEscape)}},
        // Cursor and editing keys are the grey ones.
        Case{"arrows",
             "\x1b[A\x1b[B\x1b[C\x1b[D",
             {ext(scan::kUp), ext(scan::kDown), ext(scan::kRight), ext(scan::kLeft)}},
        Case{"application arrows", "\x1bOA\x1bOD", {ext(scan::kUp), ext(scan::kLeft)}},
        Case{"home end xterm",
             "\x1b[H\x1b[F\x1bOH\x1bOF",
             {ext(scan::kHome), ext(scan::kEnd), ext(scan::kHome), ext(scan::kEnd)}},
        Case{"editing keys vt",
             "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
             {ext(scan::kHome), ext(scan::kInsert), ext(scan::kDelete), ext(scan::kEnd),
              ext(scan::kPageUp), ext(scan::kPageDown)}},
        Case{"home end rxvt", "\x1b[7~\x1b[8~", {ext(scan::kHome), ext(scan::kEnd)}},
        Case{"keypad centre", "\x1b[E", {key(scan::kKeypad5)}},
        Case{"shift tab", "\x1b[Z", {key(scan::kTab, kShift)}},
        // Function keys in every form.
        Case{"f1-f4 ss3",
             "\x1bOP\x1bOQ\x1bOR\x1bOS",
             {key(scan::kF1), key(0x3C), key(0x3D), key(kF4)}},
        Case{"f1-f5 vt", "\x1b[11~\x1b[15~", {key(scan::kF1), key(0x3F)}},
        Case{"f1-f5 linux console", "\x1b[[A\x1b[[E", {key(scan::kF1), key(0x3F)}},
        Case{"f6-f12",
             "\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
             {key(0x40), key(scan::kF10), key(scan::kF11), key(scan::kF12)}},
        // Modifiers as xterm's parameter: 2 Shift, 3 Alt, 5 Ctrl, 9 Meta taken as Alt.
        Case{"xterm modified arrows",
             "\x1b[1;2A\x1b[1;5D\x1b[1;3H",
             {ext(scan::kUp, kShift), ext(scan::kLeft, kCtrl), ext(scan::kHome, kAlt)}},
        Case{"xterm modified f1", "\x1b[1;5P\x1b[1;2S", {key(scan::kF1, kCtrl), key(kF4, kShift)}},
        Case{"xterm modified editing keys",
             "\x1b[3;5~\x1b[6;2~",
             {ext(scan::kDelete, kCtrl), ext(scan::kPageDown, kShift)}},
        Case{"xterm ctrl shift f12", "\x1b[24;6~", {key(scan::kF12, kCtrl | kShift)}},
        Case{"old xterm ss3 modifier",
             "\x1bO2P\x1bO5A",
             {key(scan::kF1, kShift), ext(scan::kUp, kCtrl)}},
        // rxvt's own modifier forms.
        Case{"rxvt shift ctrl function keys",
             "\x1b[21$\x1b[21^\x1b[21@",
             {key(scan::kF10, kShift), key(scan::kF10, kCtrl), key(scan::kF10, kShift | kCtrl)}},
        Case{"rxvt shift f3 f10", "\x1b[25~\x1b[34~", {key(0x3D, kShift), key(scan::kF10, kShift)}},
        Case{"rxvt arrows", "\x1b[a\x1bOd", {ext(scan::kUp, kShift), ext(scan::kLeft, kCtrl)}},
        // Alt as an Escape prefix.
        Case{"alt letter", "\x1bx\x1bX", {key(kX, kAlt), key(kX, kAltShift)}},
        Case{"alt enter and backspace",
             "\x1b\r\x1b\x7f",
             {key(scan::kEnter, kAlt), key(scan::kBackspace, kAlt)}},
        Case{"alt arrow", "\x1b\x1b[A", {ext(scan::kUp, kAlt)}},
        Case{"alt escape", "\x1b\x1b", {key(scan::kEscape, kAlt)}},
        Case{"alt with a character that has no key", "\x1b\xc3\xa9", {ch(0x82)}},
        // Alt+F10, the hot key, in its many spellings.
        Case{"alt f10 xterm", "\x1b[21;3~", {kAltF10}},
        Case{"alt f10 meta", "\x1b[21;9~", {kAltF10}},
        Case{"alt f10 escape prefix", "\x1b\x1b[21~", {kAltF10}},
        Case{"alt f10 kitty", "\x1b[21;3:1~", {kAltF10}},
        Case{"alt f1 linux console", "\x1b\x1b[[A", {key(scan::kF1, kAlt)}},
        // Keys named by their character code.
        Case{"modify other keys",
             "\x1b[27;5;105~\x1b[27;3;13~",
             {key(0x17, kCtrl), key(scan::kEnter, kAlt)}},
        Case{"csi u",
             "\x1b[97;5u\x1b[27u\x1b[9;2u\x1b[97u",
             {key(kA, kCtrl), key(scan::kEscape), key(scan::kTab, kShift), ch('a')}},
        // Characters of code page 437 beyond ASCII.
        Case{"utf8 in code page 437", "é½░☺", {ch(0x82), ch(0xAB), ch(0xB0), ch(0x01)}},
        Case{"utf8 outside code page 437 is dropped", "€a", {ch('a')}},
        Case{"malformed utf8 is dropped",
             "\xc3(\xff"
             "a",
             {ch('('), ch('a')}},
        // Sequences that mean nothing are dropped whole, not typed.
        Case{"unknown csi",
             "\x1b[99~\x1b[?1;2c"
             "a",
             {ch('a')}},
        Case{"focus report", "\x1b[I\x1b[O", {}}),
    [](const testing::TestParamInfo<Case>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so for example
        // "f1-f4 ss3" becomes "f1_f4_ss3".
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(Decoding, AltF10FromTheTerminfoEntryOfAnUnusualTerminal) {
    // The decoder is built from pairs of sequence and KeyPress. "\x1b[58~" matches no standard
    // form, so only the table entry can make it Alt+F10.
    InputDecoder decoder({{"\x1b[58~", key(scan::kF10, kAlt)}, {"\x1bOw", key(scan::kF1)}});
    EXPECT_EQ(decodeAll("\x1b[58~\x1bOw", std::move(decoder)),
              (std::vector<InputEvent>{kAltF10, key(scan::kF1)}));
}

TEST(Decoding, TheStandardFormsWinOverTheTerminfoEntry) {
    // rxvt's entry calls ESC [ 25 ~ kf13, which by the terminfo convention would be Shift+F1;
    // the key that sends it is Shift+F3.
    InputDecoder decoder({{"\x1b[25~", key(scan::kF1, kShift)}});
    // The table maps this sequence to Shift+F1, but the result is key(0x3D, kShift), the same as
    // the "rxvt shift f3 f10" case: built-in forms take precedence over table entries.
    EXPECT_EQ(decodeAll("\x1b[25~", std::move(decoder)),
              (std::vector<InputEvent>{key(0x3D, kShift)}));
}

TEST(Decoding, TerminfoBackspaceOfCtrlH) {
    // A table entry can take over a control byte. Without this entry, 0x08 decodes as Ctrl+H, as
    // the "ctrl h is not backspace" case shows.
    InputDecoder decoder({{"\x08", key(scan::kBackspace)}});
    EXPECT_EQ(decodeAll("\x08", std::move(decoder)),
              (std::vector<InputEvent>{key(scan::kBackspace)}));
}

TEST(Decoding, KeyCapabilitiesFollowTheTerminfoConventions) {
    // On a missing name this records a failure and returns a default KeyPress, so the checks that
    // follow still run.
    const auto find = [](std::string_view name) {
        for (const KeyCapability& c : keyCapabilities()) {
            if (c.name == name) {
                return c.key;
            }
        }
        ADD_FAILURE() << name;
        return KeyPress{};
    };
    // The values checked follow blocks of twelve: kf13 to kf24 are Shift, kf25 starts Ctrl, and
    // kf37 starts Ctrl+Shift. By the same count, kf58 is 48 + 10, which gives Alt+F10, and kf61 is
    // Alt+Shift+F1.
    EXPECT_EQ(find("kf10"), key(scan::kF10));
    EXPECT_EQ(find("kf13"), key(scan::kF1, kShift));
    EXPECT_EQ(find("kf24"), key(scan::kF12, kShift));
    EXPECT_EQ(find("kf25"), key(scan::kF1, kCtrl));
    EXPECT_EQ(find("kf37"), key(scan::kF1, kCtrl | kShift));
    EXPECT_EQ(find("kf58"), kAltF10);
    EXPECT_EQ(find("kf61"), key(scan::kF1, kAltShift));
    EXPECT_EQ(find("kUP5"), ext(scan::kUp, kCtrl));
    EXPECT_EQ(find("kDC3"), ext(scan::kDelete, kAlt));
    EXPECT_EQ(find("kLFT"), ext(scan::kLeft, kShift));
}

TEST(IncrementalDecoding, ASequenceSplitAnywhereWaitsForItsRest) {
    const std::string bytes = "\x1b[21;3~";
    // This tries every split from 1 to size-1. For example, split 2 feeds "\x1b[" and then
    // "21;3~". Each prefix must yield nothing and leave a partial held, and the rest must complete
    // exactly one Alt+F10.
    for (std::size_t split = 1; split < bytes.size(); ++split) {
        InputDecoder decoder;
        decoder.feed(bytes.substr(0, split));
        EXPECT_EQ(decoder.next(), std::nullopt) << split;
        EXPECT_TRUE(decoder.hasPartial());
        decoder.feed(bytes.substr(split));
        EXPECT_EQ(decoder.next(), InputEvent{kAltF10}) << split;
        EXPECT_FALSE(decoder.hasPartial());
    }
}

TEST(IncrementalDecoding, AnEscapeWaitsUntilTheTimeoutSaysItWasTheKey) {
    InputDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.next(), std::nullopt);
    // Only the flush settles the held Escape as the Escape key itself. Feeding more bytes instead
    // would have continued it as a sequence.
    decoder.flushPartial();
    EXPECT_EQ(decoder.next(), InputEvent{key(scan::kEscape)});
    EXPECT_EQ(decoder.next(), std::nullopt);
    // After the flush, an Escape is again the start of a sequence.
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.feed("[A");
    EXPECT_EQ(decoder.next(), InputEvent{ext(scan::kUp)});
}

TEST(IncrementalDecoding, AHalfSequenceTakenAsItStandsAfterTheTimeout) {
    InputDecoder decoder;
    decoder.feed("\x1b[");
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.flushPartial();
    // The held "\x1b[" is read as an Escape prefix on the '[' byte, like the "alt letter" case, so
    // the expected key carries kAlt rather than yielding Escape and then a typed character.
    EXPECT_EQ(decoder.next(), InputEvent{key(0x1A, kAlt)});
    EXPECT_EQ(decoder.next(), std::nullopt);
}

TEST(IncrementalDecoding, SplitUtf8WaitsForItsContinuation) {
    InputDecoder decoder;
    // Two bytes of a three-byte UTF-8 character are held back; the single TypedCharacter appears
    // only once the continuation byte arrives.
    decoder.feed("\xe2\x95");
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.feed("\x90");
    EXPECT_EQ(decoder.next(), InputEvent{TypedCharacter{0xCD}});
}

TEST(IncrementalDecoding, KeysTypedQuicklyAfterEachOtherAllArrive) {
    InputDecoder decoder;
    // The escape sequence in the middle is complete in this one feed, so it is decoded at once
    // without waiting, and the events come out one per next() in typed order.
    decoder.feed("ab\x1b[Bc");
    EXPECT_EQ(decoder.next(), InputEvent{ch('a')});
    EXPECT_EQ(decoder.next(), InputEvent{ch('b')});
    EXPECT_EQ(decoder.next(), InputEvent{ext(scan::kDown)});
    EXPECT_EQ(decoder.next(), InputEvent{ch('c')});
    EXPECT_EQ(decoder.next(), std::nullopt);
    EXPECT_FALSE(decoder.hasPartial());
}

TEST(MouseDecoding, SgrReportsTrackTheButtonsHeld) {
    const auto events = decodeAll("\x1b[<0;10;5M"    // left down at column 10, row 5
                                  "\x1b[<32;12;6M"   // dragged
                                  "\x1b[<2;12;6M"    // right down as well
                                  "\x1b[<0;12;6m"    // left up
                                  "\x1b[<35;1;1M"    // moved with no button, to the corner
                                  "\x1b[<2;1;1m"     // right up
                                  "\x1b[<64;3;3M"    // the wheel: nothing
                                  "\x1b[<1;300;100M" // middle, far out
    );
    // SGR coordinates are 1-based, so 10;5 becomes 9,4. Button code 0 sets mask bit 1 and code 2
    // adds bit 2, giving 3. A final 'm' clears that button's bit. Adding 32 means motion, and the
    // held mask is kept. Code 64 (the wheel) produces no event. Code 1 (middle) gives bit 4.
    EXPECT_EQ(events, (std::vector<InputEvent>{MouseReport{9, 4, 1}, MouseReport{11, 5, 1},
                                               MouseReport{11, 5, 3}, MouseReport{11, 5, 2},
                                               MouseReport{0, 0, 2}, MouseReport{0, 0, 0},
                                               MouseReport{299, 99, 4}}));
}

TEST(MouseDecoding, X10ReportsOfATerminalWithoutSgr) {
    const auto events = decodeAll("\x1b[M !!"   // left down at 0,0
                                  "\x1b[M#**"); // release at 9,9
    // In X10 reports each byte is offset by 32, and the coordinates are offset by one more. So '!'
    // (33) is 0 and '*' (42) is 9. ' ' (32) is button 0, the left button, and '#' (35) is a
    // release.
    EXPECT_EQ(events, (std::vector<InputEvent>{MouseReport{0, 0, 1}, MouseReport{9, 9, 0}}));
}

TEST(MouseDecoding, ASplitReportWaitsForItsRest) {
    InputDecoder decoder;
    // The report is cut inside its column field; nothing is emitted until the final 'M' completes
    // it.
    decoder.feed("\x1b[<0;10");
    EXPECT_EQ(decoder.next(), std::nullopt);
    decoder.feed(";5M");
    EXPECT_EQ(decoder.next(), (InputEvent{MouseReport{9, 4, 1}}));
}

} // namespace
} // namespace platform::host
