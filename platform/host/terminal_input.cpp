/*
 * Turns the bytes a terminal sends into key presses, typed characters and mouse reports for the
 * machine. `InputDecoder` keeps the fed bytes in a buffer, and `next` takes events from its front
 * through `decode`. `decode` tries, in order, the terminal's own sequences, the standard CSI and
 * SS3 forms, control bytes, ASCII, UTF-8, and ESC as an Alt prefix. An incomplete sequence returns
 * NeedMore and its bytes wait for more input, except while `flushing_` is set, when the decoders
 * settle for what is there. Held mouse buttons are kept in `mouseButtons_` from one report to the
 * next, and `keyCapabilities` maps terminfo key names to the keys they stand for.
 */
#include "platform/host/terminal_input.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/host/code_page_437.h"

namespace platform::host {

namespace {

constexpr char kEsc = '\x1b';
// Longer escape sequences than this are not keys; their bytes are dropped.
constexpr std::size_t kLongestSequence = 64;

using bios::KeyPress;
namespace modifier = bios::modifier;
namespace scan = platform::scan;

// The KeyPress's middle field is false here and true in `greyKey`; the tables below use `greyKey`
// for the cursor and editing block and the keypad Enter.
constexpr KeyPress key(std::uint8_t scanCode, std::uint8_t modifiers = 0) {
    return {scanCode, false, modifiers};
}
constexpr KeyPress greyKey(std::uint8_t scanCode, std::uint8_t modifiers = 0) {
    return {scanCode, true, modifiers};
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
std::uint8_t xtermModifiers(int parameter) {
    // An absent parameter (0) and 1 both mean no modifier. Example: 6 gives bits 5, which is
    // Shift+Ctrl; Meta (8) is folded into Alt.
    if (parameter < 2) {
        return 0;
    }
    const int bits = parameter - 1;
    std::uint8_t m = 0;
    if (bits & 1) {
        m |= modifier::kShift;
    }
    if (bits & (2 | 8)) {
        m |= modifier::kAlt;
    }
    if (bits & 4) {
        m |= modifier::kCtrl;
    }
    return m;
}

KeyPress withModifiers(KeyPress k, std::uint8_t m) {
    k.modifiers |= m;
    return k;
}

// CSI n ~ as xterm, rxvt and the Linux console send it. rxvt and the console give Shift+F3 to
// Shift+F10 numbers of their own (Shift+F1 and Shift+F2 collide with F11 and F12 there).
std::optional<KeyPress> tildeKey(int n) {
    // Numbers outside the cases (16, 22, 27, 30 and the like) give no key. Worked cases: 15-10 is
    // F5, 17-11 is F6, 24-12 is F12, 25-22 is Shift+F3, 28-23 is Shift+F5, and 34-24 is Shift+F10.
    switch (n) {
    case 1:
    case 7:
        return greyKey(scan::kHome);
    case 2:
        return greyKey(scan::kInsert);
    case 3:
        return greyKey(scan::kDelete);
    case 4:
    case 8:
        return greyKey(scan::kEnd);
    case 5:
        return greyKey(scan::kPageUp);
    case 6:
        return greyKey(scan::kPageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return key(functionKeyScanCode(n - 10));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return key(functionKeyScanCode(n - 11));
    case 23:
    case 24:
        return key(functionKeyScanCode(n - 12));
    case 25:
    case 26:
        return key(functionKeyScanCode(n - 22), modifier::kShift);
    case 28:
    case 29:
        return key(functionKeyScanCode(n - 23), modifier::kShift);
    case 31:
    case 32:
    case 33:
    case 34:
        return key(functionKeyScanCode(n - 24), modifier::kShift);
    default:
        return std::nullopt;
    }
}

// The final letter of CSI and SS3 cursor and function key sequences.
std::optional<KeyPress> letterKey(char c) {
    switch (c) {
    case 'A':
        return greyKey(scan::kUp);
    case 'B':
        return greyKey(scan::kDown);
    case 'C':
        return greyKey(scan::kRight);
    case 'D':
        return greyKey(scan::kLeft);
    case 'H':
        return greyKey(scan::kHome);
    case 'F':
        return greyKey(scan::kEnd);
    case 'E':
        return key(scan::kKeypad5);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        // P to S are F1 to F4.
        return key(functionKeyScanCode(c - 'P' + 1));
    default:
        return std::nullopt;
    }
}

// rxvt's lower-case arrows: CSI a-d with Shift, SS3 a-d with Ctrl.
std::optional<KeyPress> rxvtArrow(char c, std::uint8_t m) {
    if (c < 'a' || c > 'd') {
        return std::nullopt;
    }
    // The dereference cannot fail: a to d become A to D, which `letterKey` always maps to arrows.
    return withModifiers(*letterKey(static_cast<char>(c - 'a' + 'A')), m);
}

// The key a control character or DEL stands for. A terminal's Backspace sends DEL; 08h comes
// from Ctrl+H (or Ctrl+Backspace), unless the terminfo entry says Backspace sends it.
KeyPress controlKey(std::uint8_t c) {
    if (c == 0x7F) {
        return key(scan::kBackspace);
    }
    if (c == 0x08) {
        return withModifiers(*bios::keyPressFor('h'), modifier::kCtrl);
    }
    return *bios::keyPressFor(c);
}

// A key named by its Unicode code (CSI u, xterm's modifyOtherKeys).
std::optional<InputEvent> codeKey(int code, std::uint8_t m) {
    // Both Backspace codes keep their modifiers. Example: CSI 97;5u gives code 97 with Ctrl, so
    // `keyPressFor('a')` with Ctrl added; CSI 97u alone is the typed character 'a'.
    if (code == 8 || code == 127) {
        return key(scan::kBackspace, m);
    }
    if (code < 0 || code > 0x7E) {
        return std::nullopt;
    }
    if (code >= 0x20 && m == 0) {
        return TypedCharacter{static_cast<std::uint8_t>(code)};
    }
    const auto k = code < 0x20 ? controlKey(static_cast<std::uint8_t>(code))
                               : bios::keyPressFor(static_cast<std::uint8_t>(code));
    if (!k) {
        return std::nullopt;
    }
    return withModifiers(*k, m);
}

} // namespace

const std::vector<KeyCapability>& keyCapabilities() {
    // The list is built once, on first call, and shared by every later call.
    static const std::vector<KeyCapability> capabilities = [] {
        std::vector<KeyCapability> list;
        // kf1-kf12 plain, then Shift, Ctrl, Ctrl+Shift, Alt; kf61-kf63 Alt+Shift.
        constexpr std::array<std::uint8_t, 6> functionModifiers = {
            0,
            modifier::kShift,
            modifier::kCtrl,
            modifier::kCtrl | modifier::kShift,
            modifier::kAlt,
            modifier::kAlt | modifier::kShift};
        for (int n = 1; n <= 63; ++n) {
            // Example: kf27 gives f = 3 and row 2, which is Ctrl+F3; kf61 to kf63 fall in row 5,
            // Alt+Shift+F1 to F3.
            const int f = (n - 1) % 12 + 1;
            list.push_back({"kf" + std::to_string(n),
                            key(functionKeyScanCode(f), functionModifiers[(n - 1) / 12])});
        }
        const std::array<std::pair<const char*, KeyPress>, 24> named = {{
            {"kcuu1", greyKey(scan::kUp)},
            {"kcud1", greyKey(scan::kDown)},
            {"kcub1", greyKey(scan::kLeft)},
            {"kcuf1", greyKey(scan::kRight)},
            {"khome", greyKey(scan::kHome)},
            {"kend", greyKey(scan::kEnd)},
            {"kpp", greyKey(scan::kPageUp)},
            {"knp", greyKey(scan::kPageDown)},
            {"kich1", greyKey(scan::kInsert)},
            {"kdch1", greyKey(scan::kDelete)},
            {"kbs", key(scan::kBackspace)},
            {"kcbt", key(scan::kTab, modifier::kShift)},
            {"kent", greyKey(scan::kEnter)},
            {"kb2", key(scan::kKeypad5)},
            {"kri", greyKey(scan::kUp, modifier::kShift)},
            {"kind", greyKey(scan::kDown, modifier::kShift)},
            {"kLFT", greyKey(scan::kLeft, modifier::kShift)},
            {"kRIT", greyKey(scan::kRight, modifier::kShift)},
            {"kHOM", greyKey(scan::kHome, modifier::kShift)},
            {"kEND", greyKey(scan::kEnd, modifier::kShift)},
            {"kPRV", greyKey(scan::kPageUp, modifier::kShift)},
            {"kNXT", greyKey(scan::kPageDown, modifier::kShift)},
            {"kIC", greyKey(scan::kInsert, modifier::kShift)},
            {"kDC", greyKey(scan::kDelete, modifier::kShift)},
        }};
        for (const auto& [name, k] : named) {
            list.push_back({name, k});
        }
        // The extended names with xterm's modifier digit: kUP5 is Ctrl+Up.
        const std::array<std::pair<const char*, std::uint8_t>, 10> bases = {{
            {"UP", scan::kUp},
            {"DN", scan::kDown},
            {"LFT", scan::kLeft},
            {"RIT", scan::kRight},
            {"HOM", scan::kHome},
            {"END", scan::kEnd},
            {"PRV", scan::kPageUp},
            {"NXT", scan::kPageDown},
            {"IC", scan::kInsert},
            {"DC", scan::kDelete},
        }};
        for (const auto& [base, s] : bases) {
            // Digits 2 to 8 cover every xterm modifier combination of Shift, Alt and Ctrl, giving
            // seven names for each of the ten bases.
            for (int digit = 2; digit <= 8; ++digit) {
                list.push_back({std::string("k") + base + std::to_string(digit),
                                greyKey(s, xtermModifiers(digit))});
            }
        }
        return list;
    }();
    return capabilities;
}

// The waiting bytes, read from the front; reading past the end says more bytes are needed.
class InputDecoder::Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // Running out of bytes returns nullopt, which the parsers read as "wait for more", or as a
    // reject while flushing.
    std::optional<char> get() {
        if (at_ >= bytes_.size()) {
            return std::nullopt;
        }
        return bytes_[at_++];
    }
    // Only valid straight after a successful `get`.
    void unget() { --at_; }
    std::string_view rest() const { return bytes_.substr(at_); }
    void skip(std::size_t n) { at_ += n; }
    std::size_t position() const { return at_; }
    void rewind(std::size_t to) { at_ = to; }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Equal lengths keep their given order. Empty sequences are removed because an empty sequence
// would match any input without consuming it and turn every byte into its key.
InputDecoder::InputDecoder(std::vector<KeySequence> terminalKeys)
    : terminalKeys_(std::move(terminalKeys)) {
    // Longer sequences first, so that a sequence wins over its own prefix.
    std::stable_sort(
        terminalKeys_.begin(), terminalKeys_.end(),
        [](const KeySequence& a, const KeySequence& b) { return a.bytes.size() > b.bytes.size(); });
    std::erase_if(terminalKeys_, [](const KeySequence& s) { return s.bytes.empty(); });
}

void InputDecoder::feed(std::string_view bytes) {
    // Once everything has been consumed the buffer is emptied, so it does not grow without bound;
    // otherwise new bytes go after the unread remainder.
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<InputEvent> InputDecoder::next() {
    // Bytes that decode to nothing (dropped sequences, malformed UTF-8, wheel reports) are
    // consumed and the loop goes on to the next event.
    while (start_ < buffer_.size()) {
        Reader in(std::string_view(buffer_).substr(start_));
        std::optional<InputEvent> event;
        const Parse result = decode(in, event, true);
        // The incomplete bytes stay at `start_` and are decoded again, from their first byte, once
        // more arrive.
        if (result == Parse::NeedMore) {
            return std::nullopt;
        }
        // Reject cannot reach here: any byte decodes to something or is dropped.
        start_ += std::max<std::size_t>(in.position(), 1);
        if (start_ == buffer_.size()) {
            flushing_ = false;
        }
        if (event) {
            return event;
        }
    }
    flushing_ = false;
    return std::nullopt;
}

// One event from the front of `in`. With `altPrefixAllowed`, an ESC in front of a complete key
// adds Alt to it.
InputDecoder::Parse InputDecoder::decode(Reader& in, std::optional<InputEvent>& event,
                                         bool altPrefixAllowed) {
    // Every path rewinds to a known position before returning Accept, so `next` advances by
    // exactly what the event used.
    const std::size_t origin = in.position();
    const auto first = in.get();
    if (!first) {
        return flushing_ ? Parse::Reject : Parse::NeedMore;
    }
    const auto byte = static_cast<std::uint8_t>(*first);
    // An incomplete match is worth waiting for only while not flushing; when flushing, the next
    // form is tried instead.
    const auto waitFor = [this](Parse p) { return p == Parse::NeedMore && !flushing_; };

    if (byte != kEsc) {
        // The terminal's own sequences come first even for a non-ESC byte, so a terminfo key sent
        // as a single byte (such as DEL for kbs) takes its terminfo meaning.
        in.rewind(origin);
        const Parse terminal = parseTerminalKey(in, event);
        if (terminal == Parse::Accept || waitFor(terminal)) {
            return terminal;
        }
        // From here only the single byte is consumed.
        in.rewind(origin + 1);
        if (byte < 0x20 || byte == 0x7F) {
            event = controlKey(byte);
            return Parse::Accept;
        }
        if (byte < 0x7F) {
            event = TypedCharacter{byte};
            return Parse::Accept;
        }
        // `parseUtf8` rereads the lead byte itself.
        in.rewind(origin);
        return parseUtf8(in, event);
    }

    const std::size_t afterEsc = origin + 1;
    const auto second = in.get();
    // A lone ESC is the Escape key once flushing; until then it waits, since it may begin a
    // sequence.
    if (!second) {
        if (flushing_) {
            event = key(scan::kEscape);
            return Parse::Accept;
        }
        return Parse::NeedMore;
    }
    // The standard forms first, whose meaning is certain; then the terminal's own.
    Parse standard = Parse::Reject;
    if (*second == '[') {
        standard = parseCsi(in, event);
    } else if (*second == 'O') {
        standard = parseSs3(in, event);
    }
    if (standard == Parse::Accept) {
        return standard;
    }
    // The terminal's own sequences are tried only after the standard forms fail to complete.
    in.rewind(origin);
    const Parse terminal = parseTerminalKey(in, event);
    if (terminal == Parse::Accept || waitFor(terminal)) {
        return terminal;
    }
    // The terminal's sequences cannot use these bytes, but the standard form may still complete,
    // so it waits.
    if (waitFor(standard)) {
        return standard;
    }
    if (*second == '[') {
        // A complete sequence that means nothing here is dropped whole.
        in.rewind(afterEsc + 1);
        // The scan looks for a final byte (40h to 7Eh) within 64 bytes. If none is found the bytes
        // are not dropped as a sequence, and the code goes on to the Alt prefix below.
        for (std::size_t n = 0; n < kLongestSequence; ++n) {
            const auto c = in.get();
            if (!c) {
                break;
            }
            if (*c >= 0x40 && *c <= 0x7E) {
                event.reset();
                return Parse::Accept;
            }
        }
    }
    if (altPrefixAllowed) {
        in.rewind(afterEsc);
        std::optional<InputEvent> inner;
        // Only one level of prefix is allowed. Example: ESC ESC x becomes Alt+Escape, and x is
        // left for the next event.
        const Parse result = decode(in, inner, false);
        // An incomplete key after ESC (such as half a UTF-8 character) makes the whole thing wait.
        if (result == Parse::NeedMore) {
            return result;
        }
        if (result == Parse::Accept) {
            // A dropped inner result (no event) stays dropped, with the ESC consumed along with
            // it.
            event = inner;
            if (inner && std::holds_alternative<KeyPress>(*inner)) {
                event = withModifiers(std::get<KeyPress>(*inner), modifier::kAlt);
            } else if (inner && std::holds_alternative<TypedCharacter>(*inner)) {
                // Alt with a character is Alt with its key; a character without a key of its
                // own is typed as it is.
                if (auto k = bios::keyPressFor(std::get<TypedCharacter>(*inner).code);
                    k && std::get<TypedCharacter>(*inner).code >= 0x20) {
                    event = withModifiers(*k, modifier::kAlt);
                }
            }
            return Parse::Accept;
        }
    }
    // Reached in the inner call of the Alt prefix: the ESC becomes the Escape key and the bytes
    // after it are left for the next event.
    in.rewind(afterEsc);
    event = key(scan::kEscape);
    return Parse::Accept;
}

InputDecoder::Parse InputDecoder::parseTerminalKey(Reader& in,
                                                   std::optional<InputEvent>& event) const {
    // The terminal keys are sorted longest first, so the first full match is the longest that
    // matches.
    const std::string_view rest = in.rest();
    bool partial = false;
    for (const KeySequence& s : terminalKeys_) {
        if (rest.starts_with(s.bytes)) {
            in.skip(s.bytes.size());
            event = s.key;
            return Parse::Accept;
        }
        // `rest` being a prefix of a longer sequence means more bytes may complete it.
        if (std::string_view(s.bytes).starts_with(rest)) {
            partial = true;
        }
    }
    return partial ? Parse::NeedMore : Parse::Reject;
}

// ESC [ parameters final: cursor and editing keys, function keys, mouse reports. `in` stands
// after the bracket.
InputDecoder::Parse InputDecoder::parseCsi(Reader& in, std::optional<InputEvent>& event) {
    // While flushing, a missing byte rejects this form instead of waiting.
    const auto need = [this] { return flushing_ ? Parse::Reject : Parse::NeedMore; };

    auto c = in.get();
    if (!c) {
        return need();
    }
    // The Linux console's F1-F5: ESC [ [ A to E.
    if (*c == '[') {
        const auto letter = in.get();
        if (!letter) {
            return need();
        }
        if (*letter < 'A' || *letter > 'E') {
            return Parse::Reject;
        }
        event = key(functionKeyScanCode(*letter - 'A' + 1));
        return Parse::Accept;
    }
    // X10 mouse report: ESC [ M and three bytes.
    if (*c == 'M') {
        std::array<int, 3> raw{};
        for (int& v : raw) {
            const auto b = in.get();
            if (!b) {
                return need();
            }
            // X10 sends each value plus 32; the coordinates are also 1-based, which is why the
            // call subtracts 1.
            v = static_cast<std::uint8_t>(*b) - 32;
        }
        // Low bits 3 mean release unless bit 64 marks the wheel.
        const bool release = (raw[0] & 3) == 3 && (raw[0] & 64) == 0;
        return mouse(raw[0], raw[1] - 1, raw[2] - 1, release, event);
    }

    char marker = 0;
    // A private marker is remembered. Only '<' (SGR mouse) is used below; the other markers end in
    // a reject.
    if (*c == '<' || *c == '?' || *c == '>' || *c == '=') {
        marker = *c;
        c = in.get();
    }
    std::array<int, 4> params{};
    std::size_t count = 0;
    bool any = false;
    bool subParameter = false;
    // Digits fill at most four parameters, each capped at 100000 so it cannot overflow;
    // sub-parameters after ':' are ignored, and more than 64 bytes is a reject. Example: "1;5A"
    // gives params {1,5} and final 'A'.
    for (std::size_t n = 0;; ++n) {
        if (!c) {
            return need();
        }
        if (n > kLongestSequence) {
            return Parse::Reject;
        }
        if (*c >= '0' && *c <= '9') {
            if (!subParameter && count < params.size()) {
                params[count] = std::min(params[count] * 10 + (*c - '0'), 100000);
            }
            any = true;
        } else if (*c == ';') {
            ++count;
            subParameter = false;
            any = true;
        } else if (*c == ':') {
            subParameter = true;
        } else {
            break;
        }
        c = in.get();
    }
    // `given` counts parameters: an empty list gives 0, "5" gives 1, and ";5" gives 2 with
    // params[0] = 0.
    const std::size_t given = any ? count + 1 : 0;
    const char final = *c;
    const std::uint8_t mods = given >= 2 ? xtermModifiers(params[1]) : 0;

    // SGR form: CSI < button ; x ; y, ending in M for press and m for release, with 1-based cells.
    if (marker == '<' && (final == 'M' || final == 'm') && given >= 3) {
        return mouse(params[0], params[1] - 1, params[2] - 1, final == 'm', event);
    }
    if (marker != 0) {
        return Parse::Reject;
    }
    if (final == '~') {
        // The form is CSI 27 ; modifiers ; code ~.
        if (params[0] == 27 && given >= 3) { // xterm's modifyOtherKeys
            if (auto k = codeKey(params[2], mods)) {
                event = k;
                return Parse::Accept;
            }
            return Parse::Reject;
        }
        if (auto k = tildeKey(params[0])) {
            event = withModifiers(*k, mods);
            return Parse::Accept;
        }
        return Parse::Reject;
    }
    // rxvt's modified editing and function keys: $ Shift, ^ Ctrl, @ Ctrl+Shift.
    if (final == '$' || final == '^' || final == '@') {
        const std::uint8_t m = final == '$'   ? modifier::kShift
                               : final == '^' ? modifier::kCtrl
                                              : modifier::kShift | modifier::kCtrl;
        // Only a single parameter is accepted here. Example: CSI 5 ^ is Ctrl+PageUp and CSI 23 $
        // is Shift+F11.
        if (auto k = tildeKey(params[0]); k && given == 1) {
            event = withModifiers(*k, m);
            return Parse::Accept;
        }
        return Parse::Reject;
    }
    if (final == 'u' && given >= 1) { // CSI code ; modifiers u
        if (auto k = codeKey(params[0], mods)) {
            event = k;
            return Parse::Accept;
        }
        return Parse::Reject;
    }
    if (final == 'Z') {
        // Any xterm modifiers are added to Shift.
        event = key(scan::kTab, modifier::kShift | mods);
        return Parse::Accept;
    }
    // The lower-case arrows count only with no parameters: CSI a is Shift+Up.
    if (auto k = rxvtArrow(final, modifier::kShift); k && given == 0) {
        event = *k;
        return Parse::Accept;
    }
    // A first parameter above 1 is not a key here: CSI 1;2C is Shift+Right, but CSI 2A is a
    // reject.
    if (auto k = letterKey(final); k && (given == 0 || params[0] <= 1)) {
        event = withModifiers(*k, mods);
        return Parse::Accept;
    }
    return Parse::Reject;
}

// ESC O letter, or ESC O modifier letter as older xterms send it. `in` stands after the O.
InputDecoder::Parse InputDecoder::parseSs3(Reader& in, std::optional<InputEvent>& event) {
    auto c = in.get();
    if (!c) {
        return flushing_ ? Parse::Reject : Parse::NeedMore;
    }
    std::uint8_t mods = 0;
    // Example: ESC O 5 A is Ctrl+Up.
    if (*c >= '1' && *c <= '9') {
        mods = xtermModifiers(*c - '0');
        c = in.get();
        if (!c) {
            return flushing_ ? Parse::Reject : Parse::NeedMore;
        }
    }
    // SS3 M is the keypad Enter.
    if (*c == 'M') {
        event = greyKey(scan::kEnter, mods);
        return Parse::Accept;
    }
    // Example: ESC O a is Ctrl+Up, plus any modifier digit given before it.
    if (auto k = rxvtArrow(*c, modifier::kCtrl)) {
        event = withModifiers(*k, mods);
        return Parse::Accept;
    }
    if (auto k = letterKey(*c)) {
        event = withModifiers(*k, mods);
        return Parse::Accept;
    }
    return Parse::Reject;
}

// A UTF-8 character: typed as itself when code page 437 has it. Malformed bytes are dropped.
InputDecoder::Parse InputDecoder::parseUtf8(Reader& in, std::optional<InputEvent>& event) const {
    // The caller has rewound to a byte that is present, so the dereference holds.
    const auto lead = static_cast<std::uint8_t>(*in.get());
    int length = 0;
    char32_t c = 0;
    // The lead-byte ranges leave out C0, C1 and bytes above F4. Continuation bytes and other bytes
    // outside these ranges are dropped one at a time.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        event.reset();
        return Parse::Accept;
    }
    for (int i = 1; i < length; ++i) {
        const auto b = in.get();
        if (!b) {
            if (flushing_) {
                event.reset();
                return Parse::Accept;
            }
            return Parse::NeedMore;
        }
        const auto u = static_cast<std::uint8_t>(*b);
        // A byte that is not a continuation is put back, so it starts the next event instead of
        // being lost.
        if ((u & 0xC0) != 0x80) {
            in.unget();
            event.reset();
            return Parse::Accept;
        }
        // Example: E2 94 80 gives 2, then 94h, then 2500h.
        c = (c << 6) | (u & 0x3F);
    }
    event.reset();
    // Characters that code page 437 lacks are consumed with no event.
    if (auto code = codePage437From(c)) {
        event = TypedCharacter{*code};
    }
    return Parse::Accept;
}

// A mouse report: `code` is xterm's button code, x and y the 0-based cell.
InputDecoder::Parse InputDecoder::mouse(int code, int x, int y, bool release,
                                        std::optional<InputEvent>& event) {
    event.reset();
    // Wheel reports are consumed but produce no event.
    if (code & 64) { // the wheel: the mouse driver has none
        return Parse::Accept;
    }
    // xterm numbers the buttons 0 left, 1 middle, 2 right, which become the bit values 1, 4 and 2.
    constexpr std::array<std::uint8_t, 3> buttonBits = {1, 4, 2}; // left, middle, right
    const int button = code & 3;
    // Motion reports leave the held buttons as they are, and each report carries all buttons still
    // held.
    const bool motion = (code & 32) != 0;
    if (button == 3) {
        if (!motion) {
            mouseButtons_ = 0; // X10 release: which button is not said
        }
    } else if (release) {
        mouseButtons_ &= static_cast<std::uint8_t>(~buttonBits[button]);
    } else if (!motion) {
        mouseButtons_ |= buttonBits[button];
    }
    // Coordinates below zero (an X10 byte under 33 gives -1) are clamped to cell 0.
    event = MouseReport{std::max(x, 0), std::max(y, 0), mouseButtons_};
    return Parse::Accept;
}

} // namespace platform::host
