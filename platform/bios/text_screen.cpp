/*
 * A read-only view of the displayed text built on Video: the mode in the BIOS data area decides
 * whether the screen is text, cells are read from the mode's segment starting at the CRT
 * controller's display start, and the cursor comes from the controller's cursor address and shape
 * registers.
 */
#include "platform/bios/text_screen.h"

#include "platform/bios/video.h"

namespace platform::bios {

bool TextScreen::isText() const {
    const auto m = video_.mode();
    return m && m->kind == ModeKind::Text;
}

bool TextScreen::monochrome() const {
    const auto m = video_.mode();
    return m && m->monochrome;
}

int TextScreen::columns() const {
    return isText() ? video_.columns() : 0;
}

int TextScreen::rows() const {
    return isText() ? video_.rows() : 0;
}

int TextScreen::characterHeight() const {
    return video_.characterHeight();
}

bool TextScreen::blink() const {
    return video_.blink();
}

TextScreen::Cell TextScreen::cell(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows() || column >= columns()) {
        return {};
    }
    // The display wraps within the adapter's 32K window, as the CRT controller's address does.
    const std::uint32_t index = (video_.displayStart() + row * columns() + column) * 2u & 0x7FFF;
    const Linear at = FarPtr{video_.mode()->segment, 0}.linear() + index;
    return {machine_.memory().read8(at), machine_.memory().read8(at + 1)};
}

std::string TextScreen::rowText(int row) const {
    std::string text;
    for (int column = 0; column < columns(); ++column) {
        // A row off the screen yields one space per column.
        text.push_back(static_cast<char>(cell(row, column).character));
    }
    return text;
}

TextScreen::Cursor TextScreen::cursor() const {
    Cursor c;
    if (!isText()) {
        return c;
    }
    // Both addresses count cells; a cursor left on a page other than the displayed one gives an
    // offset outside the screen, which onScreen rejects below.
    const int offset = video_.cursorAddress() - video_.displayStart();
    c.row = offset / columns();
    c.column = offset % columns();
    const std::uint8_t start = video_.crtc(Video::kCursorStartReg);
    c.startLine = start & 0x1F;
    c.endLine = video_.crtc(Video::kCursorEndReg) & 0x1F;
    const bool onScreen = offset >= 0 && offset < rows() * columns();
    const bool shown = (start & Video::kCursorOff) == 0 && c.startLine < characterHeight();
    // EGA and later show no cursor when it would start below its end; older adapters wrap it.
    const bool wraps =
        video_.adapter() == VideoAdapter::Mda || video_.adapter() == VideoAdapter::Cga;
    c.visible = onScreen && shown && (wraps || c.startLine <= c.endLine);
    return c;
}

} // namespace platform::bios
