/*
 * Builds and runs a nested menu: a horizontal bar as frame 0, with each submenu as another frame
 * attached to one item, and each frame getting its own Window once it is first shown. During
 * building, `building_` tracks the chain of frames being filled, and the first error is kept in
 * `status_`, which makes every later building call fail the same way. At run time, `open_` lists
 * the open frames from the bar upward. `key` and `mouse` turn events into highlight moves, opening
 * or closing of submenus, or `choose`, which records `choice_` and returns a command that ends
 * `run`. Each frame and item also holds a heap block for its record.
 */
#include "platform/toolkit/menu.h"
#include "platform/dos_interface/names.h"

#include <algorithm>
#include <array>

namespace platform::toolkit {

namespace {

// PageUp and PageDown share Home and End. Keys not listed reach `key` as `command::kNone`, with
// their key code, for hot-key matching.
constexpr std::array<KeyBinding, 10> kMenuKeys{{
    {key::kLeft, command::kLeft},
    {key::kRight, command::kRight},
    {key::kUp, command::kUp},
    {key::kDown, command::kDown},
    {key::kHome, command::kHome},
    {key::kEnd, command::kEnd},
    {key::kPageUp, command::kHome},
    {key::kPageDown, command::kEnd},
    {key::kEnter, command::kEnter},
    {key::kEscape, command::kEscape},
}};

// What the heap holds for each frame and item: a record and the item's strings.
constexpr std::uint32_t kFrameRecordBytes = 48;
// Heap bytes taken per record. An item's block also covers its text and help, each with a
// terminator.
constexpr std::uint32_t kItemRecordBytes = 24;

} // namespace

// `hotKeyPosition` is 1-based. A position outside the text gives 0, which means the item has no
// hot key. Letters are upper-cased so that matching ignores case.
std::uint8_t Menu::Item::hotKey() const {
    if (hotKeyPosition < 1 || hotKeyPosition > static_cast<int>(text.size())) {
        return 0;
    }
    return dos::upperCase(
        static_cast<std::uint8_t>(text[static_cast<std::size_t>(hotKeyPosition - 1)]));
}

Menu::Menu(Toolkit& toolkit, const ColourSet& colours, const MenuLook& look)
    : toolkit_(toolkit), colours_(colours), look_(look), keys_(kMenuKeys) {}

// --- Building

int Menu::fail(int status) {
    // Records the failure. Every building method returns early while `status_` is not OK, so the
    // menu stays as it was built up to the failure.
    status_ = status;
    return status;
}

// A bar can only be the first frame; it becomes frame 0 and the bottom of `building_`.
int Menu::addBar(const Rect& area) {
    if (status_ != status::kOk) {
        return status_;
    }
    if (!frames_.empty()) {
        return fail(status::kBadNesting);
    }
    // The heap block is taken before the frame is added, so running out of memory leaves the frame
    // list unchanged.
    HeapBlock record(toolkit_.heap(), kFrameRecordBytes);
    if (!record.valid()) {
        return fail(status::kNoMemory);
    }
    Frame bar;
    bar.area = area;
    bar.orientation = Orientation::Horizontal;
    bar.record = std::move(record);
    frames_.push_back(std::move(bar));
    building_.push_back(0);
    return status::kOk;
}

// Appends to the frame being built. `position` is the item's 1-based offset inside the frame: a
// row in vertical frames, a column in horizontal ones (see `itemCells`).
int Menu::addItem(std::string text, int position, int hotKeyPosition, std::int32_t id,
                  std::string help) {
    if (status_ != status::kOk) {
        return status_;
    }
    if (building() < 0) {
        return fail(status::kBadNesting);
    }
    Frame& frame = frames_[static_cast<std::size_t>(building())];
    if (static_cast<int>(frame.items.size()) >= kMaxItemsPerFrame) {
        return fail(status::kTooMany);
    }
    // For example, text "Open" with empty help takes 24 + 4 + 1 + 0 + 1 = 30 bytes.
    const auto bytes =
        static_cast<std::uint32_t>(kItemRecordBytes + text.size() + 1 + help.size() + 1);
    HeapBlock record(toolkit_.heap(), bytes);
    if (!record.valid()) {
        return fail(status::kNoMemory);
    }
    Item item;
    item.text = std::move(text);
    item.position = position;
    item.hotKeyPosition = hotKeyPosition;
    item.id = id;
    item.help = std::move(help);
    item.record = std::move(record);
    frame.items.push_back(std::move(item));
    return status::kOk;
}

int Menu::beginSubmenu(const Rect& area) {
    if (status_ != status::kOk) {
        return status_;
    }
    // A submenu attaches to the last item added to the frame being built, and that item must not
    // have a submenu already.
    const int parent = building();
    if (parent < 0 || frames_[static_cast<std::size_t>(parent)].items.empty() ||
        frames_[static_cast<std::size_t>(parent)].items.back().submenu >= 0) {
        return fail(status::kBadNesting);
    }
    // The limit counts the entries in `building_`, and the bar is one of them.
    if (static_cast<int>(building_.size()) >= kMaxLevels) {
        return fail(status::kTooDeep);
    }
    if (static_cast<int>(frames_.size()) >= kMaxFrames) {
        return fail(status::kTooMany);
    }
    HeapBlock record(toolkit_.heap(), kFrameRecordBytes);
    if (!record.valid()) {
        return fail(status::kNoMemory);
    }
    const int index = static_cast<int>(frames_.size());
    Frame frame;
    frame.area = area;
    frame.parent = parent;
    frame.record = std::move(record);
    frames_.push_back(std::move(frame));
    // The parent is indexed again here, not kept as a reference, because `push_back` may have
    // reallocated `frames_`.
    frames_[static_cast<std::size_t>(parent)].items.back().submenu = index;
    building_.push_back(index);
    return status::kOk;
}

// The markers are drawn around the current item in vertical frames; the other items get blanks of
// the same width.
int Menu::setMarkers(std::string left, std::string right) {
    if (status_ != status::kOk) {
        return status_;
    }
    if (building() < 0) {
        return fail(status::kBadNesting);
    }
    Frame& frame = frames_[static_cast<std::size_t>(building())];
    frame.leftMarker = std::move(left);
    frame.rightMarker = std::move(right);
    return status::kOk;
}

// The bar at the bottom of `building_` cannot be ended.
int Menu::endSubmenu() {
    if (status_ != status::kOk) {
        return status_;
    }
    if (building_.size() <= 1) {
        return fail(status::kBadNesting);
    }
    building_.pop_back();
    return status::kOk;
}

// If the bar's window already exists, the title is applied at once; otherwise `showFrame` applies
// it when it creates the window.
void Menu::setTitle(std::string text, Attr attr) {
    title_ = std::move(text);
    titleAttr_ = attr;
    if (!frames_.empty() && frames_[0].window) {
        frames_[0].window->setTitle(TitlePlace::TopRight, title_, titleAttr_);
    }
}

// --- State

std::optional<Menu::Found> Menu::find(std::int32_t id) const {
    // Searches frames in creation order and items in insertion order; when ids repeat, the first
    // match wins.
    for (std::size_t f = 0; f < frames_.size(); ++f) {
        const auto& items = frames_[f].items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].id == id) {
                return Found{static_cast<int>(f), static_cast<int>(i)};
            }
        }
    }
    return std::nullopt;
}

// Counts frames up the parent chain until a negative parent. For example, a submenu opened from
// the bar gives 2.
int Menu::level(int frame) const {
    int depth = 0;
    for (int f = frame; f >= 0; f = frames_[static_cast<std::size_t>(f)].parent) {
        ++depth;
    }
    return depth;
}

void Menu::setEnabled(std::int32_t id, bool enabled) {
    if (const auto at = find(id)) {
        frames_[static_cast<std::size_t>(at->frame)]
            .items[static_cast<std::size_t>(at->item)]
            .enabled = enabled;
        // Only the changed item is drawn again.
        redraw(at->frame, at->item);
    }
}

bool Menu::isEnabled(std::int32_t id) const {
    const auto at = find(id);
    return at && frames_[static_cast<std::size_t>(at->frame)]
                     .items[static_cast<std::size_t>(at->item)]
                     .enabled;
}

void Menu::setCurrent(std::int32_t id) {
    const auto at = find(id);
    if (!at) {
        return;
    }
    Frame& frame = frames_[static_cast<std::size_t>(at->frame)];
    frame.current = at->item;
    // A frame that is not shown also moves its highlight, so it opens on the new current item; a
    // shown frame keeps its highlight.
    if (!frame.shown()) {
        frame.highlight = at->item;
    }
    redraw(at->frame);
}

// Gives the id of the current item in the frame that holds `id`, not `id` itself, or -1 when no
// item has that id.
std::int32_t Menu::currentOf(std::int32_t id) const {
    const auto at = find(id);
    if (!at) {
        return -1;
    }
    const Frame& frame = frames_[static_cast<std::size_t>(at->frame)];
    return frame.items[static_cast<std::size_t>(frame.current)].id;
}

// --- Drawing

std::string Menu::displayText(const Item& item) const {
    std::string text = item.text;
    if (itemTextHook_) {
        itemTextHook_(item.id, text);
    }
    return text;
}

// A vertical item takes one whole row of the frame at `y1 + position - 1`. A horizontal item is as
// wide as its displayed text and clipped to the frame; for example, `x1` = 2, position 5 and
// "File" give columns 6 to 9.
Rect Menu::itemCells(int frame, int item) const {
    const Frame& fr = frames_[static_cast<std::size_t>(frame)];
    const Item& it = fr.items[static_cast<std::size_t>(item)];
    if (fr.orientation == Orientation::Vertical) {
        const int row = fr.area.y1 + it.position - 1;
        return {fr.area.x1, row, fr.area.x2, row};
    }
    const int col = fr.area.x1 + it.position - 1;
    const int len = static_cast<int>(displayText(it).size());
    return Rect{col, fr.area.y1, col + len - 1, fr.area.y1}.intersect(fr.area);
}

void Menu::drawItem(int frame, int item) {
    const Frame& fr = frames_[static_cast<std::size_t>(frame)];
    if (!fr.shown() || item < 0 || item >= static_cast<int>(fr.items.size())) {
        return;
    }
    const Item& it = fr.items[static_cast<std::size_t>(item)];
    Screen& screen = toolkit_.screen();
    const bool lit = item == fr.highlight;
    const std::uint8_t base = screen.attr(lit          ? colours_.selected
                                          : it.enabled ? colours_.text
                                                       : colours_.disabled);
    const std::uint8_t hot = screen.attr(lit ? colours_.selectedHotKey : colours_.hotKey);

    const std::string text = displayText(it);
    const Rect cells = itemCells(frame, item);
    if (cells.empty()) {
        return;
    }
    int textCol = cells.x1;
    std::size_t room = static_cast<std::size_t>(cells.width());
    if (fr.orientation == Orientation::Vertical) {
        const bool current = item == fr.current;
        // Items that are not current get blanks of the markers' width, so all texts line up.
        const std::string left = current ? fr.leftMarker : std::string(fr.leftMarker.size(), ' ');
        const std::string right =
            current ? fr.rightMarker : std::string(fr.rightMarker.size(), ' ');
        std::string line = left + text + right;
        line.resize(room, ' ');
        // For example, with room 10, markers ">" and "<" and text "Properties", the resize gives
        // ">Propertie", and the replace makes it ">Properti<".
        if (room > left.size() + right.size() && text.size() + left.size() + right.size() > room) {
            // The text is cut; the right marker keeps its place at the end.
            line.replace(room - right.size(), right.size(), right);
        }
        screen.write(cells.y1, cells.x1, line, base);
        textCol += static_cast<int>(left.size());
        // What remains is the number of cells for the text alone, which decides below whether the
        // hot-key character is visible.
        room = room > left.size() + right.size() ? room - left.size() - right.size() : 0;
    } else {
        screen.write(cells.y1, cells.x1, std::string_view(text).substr(0, room), base);
    }

    // The hot key shows on the character at its position when that still is the hot-key
    // character, else on the first place the character appears in the shown text.
    const std::uint8_t hotKey = it.hotKey();
    if (!it.enabled || hotKey == 0) {
        return;
    }
    // `hotKey()` is non-zero here, so `hotKeyPosition` is at least 1.
    std::size_t at = static_cast<std::size_t>(it.hotKeyPosition - 1);
    if (at >= text.size() || dos::upperCase(static_cast<std::uint8_t>(text[at])) != hotKey) {
        at = text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (dos::upperCase(static_cast<std::uint8_t>(text[i])) == hotKey) {
                at = i;
                break;
            }
        }
    }
    // The hot-key character is drawn only when it falls inside the shown text.
    if (at < room && at < text.size()) {
        screen.put(cells.y1, textCol + static_cast<int>(at), static_cast<std::uint8_t>(text[at]),
                   hot);
    }
}

void Menu::drawItems(int frame) {
    const Frame& fr = frames_[static_cast<std::size_t>(frame)];
    if (!fr.shown()) {
        return;
    }
    // One `Mouse::Hidden` guard covers the whole frame, not one per item.
    Mouse::Hidden hidden(&toolkit_.mouse());
    for (int i = 0; i < static_cast<int>(fr.items.size()); ++i) {
        drawItem(frame, i);
    }
}

// If the frame is open, the shown frames above it are erased first, the frame is drawn, and those
// frames are drawn again, so submenus stay on top. `item` below 0 draws every item.
void Menu::redraw(int frame, int item) {
    const auto at = std::find(open_.begin(), open_.end(), frame);
    const auto drawn = [&] {
        if (item < 0) {
            drawItems(frame);
        } else {
            drawItem(frame, item);
        }
    };
    if (at == open_.end()) {
        drawn(); // a frame that is not open draws nothing
        return;
    }
    Mouse::Hidden hidden(&toolkit_.mouse());
    std::vector<int> aside;
    // The search stops at `frame`, which the check above found in `open_`.
    for (auto above = open_.rbegin(); *above != frame; ++above) {
        Frame& fr = frames_[static_cast<std::size_t>(*above)];
        if (fr.shown()) {
            fr.window->erase(Window::Motion::AtOnce);
            aside.push_back(*above);
        }
    }
    drawn();
    // Frames are drawn again from the lowest up, in the order they were first shown.
    for (auto back = aside.rbegin(); back != aside.rend(); ++back) {
        Frame& fr = frames_[static_cast<std::size_t>(*back)];
        if (fr.window->draw(Window::Motion::AtOnce) == status::kOk) {
            drawItems(*back);
        }
    }
}

// The window is created on first show and then reused; only the bar gets the title.
int Menu::showFrame(int frame) {
    Frame& fr = frames_[static_cast<std::size_t>(frame)];
    if (!fr.window) {
        WindowStyle style;
        style.colours = colours_;
        style.border = look_.border;
        style.shadow = look_.shadow;
        style.animationStep = look_.animationStep;
        fr.window = std::make_unique<Window>(toolkit_, fr.area, style);
        if (frame == 0 && !title_.empty()) {
            fr.window->setTitle(TitlePlace::TopRight, title_, titleAttr_);
        }
    }
    const int result = fr.window->draw();
    if (result == status::kOk) {
        drawItems(frame);
    }
    return result;
}

// Opens the bar if nothing is open, then shows each open frame that is not shown yet. The first
// failure is returned.
int Menu::draw() {
    if (frames_.empty()) {
        return status::kBadNesting;
    }
    if (open_.empty()) {
        open_.push_back(0);
    }
    for (std::size_t i = 0; i < open_.size(); ++i) {
        if (frames_[static_cast<std::size_t>(open_[i])].shown()) {
            continue;
        }
        const int result = showFrame(open_[i]);
        if (result != status::kOk) {
            if (i > 0) {
                open_.resize(i); // the submenus that cannot be shown are closed
            }
            return result;
        }
    }
    return status::kOk;
}

// Erases from the top down but keeps `open_`, so a later `draw` shows the same submenus again.
void Menu::erase() {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        Frame& fr = frames_[static_cast<std::size_t>(*it)];
        if (fr.window) {
            fr.window->erase();
        }
    }
}

int Menu::openFrame(int frame) {
    Frame& fr = frames_[static_cast<std::size_t>(frame)];
    // The highlight starts at the current item; if that item is disabled, it moves to the first
    // enabled item. Searching from the last index with step 1 wraps to index 0; for example, with
    // 5 items, 4 goes to 0.
    fr.highlight = fr.current;
    if (!fr.items.empty() && !fr.items[static_cast<std::size_t>(fr.current)].enabled) {
        const int first = nextEnabled(frame, static_cast<int>(fr.items.size()) - 1, 1);
        if (first >= 0) {
            fr.highlight = first;
        }
    }
    open_.push_back(frame);
    const int result = showFrame(frame);
    if (result != status::kOk) {
        open_.pop_back();
    }
    return result;
}

// Never closes the bar.
void Menu::closeTop() {
    if (open_.size() <= 1) {
        return;
    }
    Frame& fr = frames_[static_cast<std::size_t>(open_.back())];
    if (fr.window) {
        fr.window->erase();
    }
    open_.pop_back();
}

void Menu::closeAbove(int frame) {
    while (open_.size() > 1 && open_.back() != frame) {
        closeTop();
    }
}

// --- Running

void Menu::error(int status) {
    if (errorHook_) {
        errorHook_(status);
    }
}

// Draws both the old and the new item so the highlight moves without a full redraw.
void Menu::highlightItem(int frame, int item) {
    Frame& fr = frames_[static_cast<std::size_t>(frame)];
    const int old = fr.highlight;
    fr.highlight = item;
    Mouse::Hidden hidden(&toolkit_.mouse());
    drawItem(frame, old);
    drawItem(frame, item);
}

// Tries each item once, beginning after `from` and wrapping around, so `from` itself is tried
// last. The double modulo keeps negative steps in range: with n 5, from 0 and step -1, (-1 % 5 +
// 5) % 5 = 4. Returns -1 when no item is enabled, including an empty frame.
int Menu::nextEnabled(int frame, int from, int step) const {
    const Frame& fr = frames_[static_cast<std::size_t>(frame)];
    const int n = static_cast<int>(fr.items.size());
    for (int k = 1; k <= n; ++k) {
        const int j = ((from + step * k) % n + n) % n;
        if (fr.items[static_cast<std::size_t>(j)].enabled) {
            return j;
        }
    }
    return -1;
}

bool Menu::moveHighlight(int frame, int step) {
    const int j = nextEnabled(frame, frames_[static_cast<std::size_t>(frame)].highlight, step);
    if (j < 0) {
        return false;
    }
    highlightItem(frame, j);
    return true;
}

// Calls the help hook only when the highlighted frame and item differ from the last notification;
// `run` resets `helpShown_` so its first call always reports. An empty frame reports id -1 and
// empty help.
void Menu::notifyHelp() {
    const int f = active();
    const Frame& fr = frames_[static_cast<std::size_t>(f)];
    const Found now{f, fr.highlight};
    if (helpShown_ && helpShown_->frame == now.frame && helpShown_->item == now.item) {
        return;
    }
    helpShown_ = now;
    if (!helpHook_) {
        return;
    }
    if (fr.items.empty()) {
        helpHook_(-1, std::string());
        return;
    }
    const Item& it = fr.items[static_cast<std::size_t>(fr.highlight)];
    helpHook_(it.id, it.help);
}

// A disabled item only reports an error. An item with a submenu opens it and keeps `run` going. A
// leaf updates the current items, records `choice_`, closes its own frame unless it is the bar,
// and returns `kAccept`.
std::optional<int> Menu::choose(int frame, int item) {
    Frame& fr = frames_[static_cast<std::size_t>(frame)];
    const Item& it = fr.items[static_cast<std::size_t>(item)];
    if (!it.enabled) {
        error(status::kDisabled);
        return std::nullopt;
    }
    highlightItem(frame, item);
    // A hot key can choose an item that was never highlighted: the help line follows it, and
    // keeps its text while the caller carries out the choice.
    notifyHelp();
    if (it.submenu >= 0) {
        const int result = openFrame(it.submenu);
        if (result != status::kOk) {
            error(result);
        }
        return std::nullopt;
    }
    // The chosen item and the items leading to it become current; the lowest frame that
    // changes is drawn again with everything above it.
    int lowestChanged = -1;
    // `open_` runs from the bar upward, so the first frame that changes is the lowest one.
    for (const int f : open_) {
        Frame& open = frames_[static_cast<std::size_t>(f)];
        if (open.current != open.highlight) {
            open.current = open.highlight;
            if (lowestChanged < 0) {
                lowestChanged = f;
            }
        }
    }
    if (lowestChanged >= 0) {
        redraw(lowestChanged);
    }
    choice_ = it.id;
    if (frame != 0) {
        closeTop();
    }
    return command::kAccept;
}

// Matches `character` against the hot keys of one frame. Disabled matches cause an error only when
// no enabled item matches.
std::optional<int> Menu::hotKey(int frame, std::uint8_t character) {
    const Frame& fr = frames_[static_cast<std::size_t>(frame)];
    const std::uint8_t wanted = dos::upperCase(character);
    std::vector<int> matches;
    bool disabledMatch = false;
    for (int i = 0; i < static_cast<int>(fr.items.size()); ++i) {
        const Item& it = fr.items[static_cast<std::size_t>(i)];
        // A `wanted` of 0 is skipped because 0 means "no hot key" in `hotKey()`.
        if (it.hotKey() != wanted || wanted == 0) {
            continue;
        }
        if (it.enabled) {
            matches.push_back(i);
        } else {
            disabledMatch = true;
        }
    }
    if (matches.empty()) {
        if (disabledMatch) {
            error(status::kDisabled);
        }
        return std::nullopt;
    }
    // Submenus above the frame are closed first, so a submenu the choice opens goes on top of this
    // frame.
    closeAbove(frame);
    if (matches.size() == 1) {
        return choose(frame, matches.front());
    }
    // A hot key shared by several items moves the highlight to the next of them; Enter chooses.
    const auto next =
        std::find_if(matches.begin(), matches.end(), [&fr](int i) { return i > fr.highlight; });
    highlightItem(frame, next != matches.end() ? *next : matches.front());
    return std::nullopt;
}

// Used for Left and Right in a submenu just under the bar: closes the submenus, moves the bar's
// highlight, and opens the new bar item's submenu if it has one.
void Menu::switchBarItem(int step) {
    closeAbove(0);
    if (!moveHighlight(0, step)) {
        return;
    }
    const Frame& bar = frames_[0];
    if (bar.items[static_cast<std::size_t>(bar.highlight)].submenu >= 0) {
        choose(0, bar.highlight);
    }
}

std::optional<int> Menu::key(const Event& event) {
    const int f = active();
    Frame& fr = frames_[static_cast<std::size_t>(f)];
    const bool across = fr.orientation == Orientation::Horizontal;
    const bool empty = fr.items.empty();
    const Item* lit = empty ? nullptr : &fr.items[static_cast<std::size_t>(fr.highlight)];
    const bool opens = lit != nullptr && lit->submenu >= 0;

    switch (event.command) {
    case command::kEscape:
        // Escape on the bar ends `run` and leaves the highlighted id in `choice_`; in a submenu,
        // it closes only that submenu.
        if (f == 0) {
            choice_ = lit != nullptr ? lit->id : -1;
            return command::kEscape;
        }
        closeTop();
        return std::nullopt;
    case command::kEnter:
        return empty ? std::nullopt : choose(f, fr.highlight);
    case command::kHome:
    case command::kEnd:
        if (!empty) {
            // The first enabled item after the last one, or the last before the first.
            const bool home = event.command == command::kHome;
            // Home searches from the last index forward, which wraps to the first enabled item;
            // End searches from index 0 backward, which wraps to the last enabled item.
            const int j =
                nextEnabled(f, home ? static_cast<int>(fr.items.size()) - 1 : 0, home ? 1 : -1);
            if (j >= 0) {
                highlightItem(f, j);
            }
        }
        return std::nullopt;
    case command::kUp:
    case command::kDown:
        if (empty) {
            return std::nullopt;
        }
        if (!across) {
            moveHighlight(f, event.command == command::kDown ? 1 : -1);
        } else if (event.command == command::kDown && opens) {
            return choose(f, fr.highlight);
        }
        return std::nullopt;
    case command::kLeft:
    case command::kRight: {
        const int step = event.command == command::kRight ? 1 : -1;
        if (across) {
            moveHighlight(f, step);
        } else if (step > 0 && opens) {
            return choose(f, fr.highlight);
        } else if (fr.parent == 0) {
            switchBarItem(step);
        } else if (step < 0) {
            closeTop();
        }
        return std::nullopt;
    }
    case command::kNone:
        // Alt+letter always goes to the bar's hot keys, whichever frame is active; plain printable
        // characters go to the active frame.
        if (const std::uint8_t letter = altLetter(event.key)) {
            return hotKey(0, letter);
        }
        if (!isExtended(event.key) && event.key >= 0x20) {
            return hotKey(f, static_cast<std::uint8_t>(event.key));
        }
        return std::nullopt;
    default:
        // Any other bound command ends `run` with that command and the highlighted id in
        // `choice_`.
        choice_ = lit != nullptr ? lit->id : -1;
        return event.command;
    }
}

std::optional<Menu::Hit> Menu::hit(int row, int col) const {
    // Open frames are searched from the top down, so where frames overlap, the topmost one wins. A
    // click inside a frame's window but on no item gives item -1.
    for (auto f = open_.rbegin(); f != open_.rend(); ++f) {
        const Frame& fr = frames_[static_cast<std::size_t>(*f)];
        if (!fr.shown()) {
            continue;
        }
        for (int i = 0; i < static_cast<int>(fr.items.size()); ++i) {
            if (itemCells(*f, i).contains(col, row)) {
                return Hit{*f, i};
            }
        }
        if (fr.window->outer().contains(col, row)) {
            return Hit{*f, -1};
        }
    }
    return std::nullopt;
}

std::optional<int> Menu::mouse(const Event& event) {
    if (event.kind != Event::Kind::MousePress) {
        return std::nullopt;
    }
    // Button 2 acts like Escape.
    if (event.button == 2) {
        Event escape;
        escape.command = command::kEscape;
        return key(escape);
    }
    if (event.button != 1) {
        return std::nullopt;
    }
    const auto at = hit(event.row, event.col);
    if (!at) {
        closeAbove(0); // a click beside the menu closes its submenus
        return std::nullopt;
    }
    // A click on a frame's border or empty space does nothing.
    if (at->item < 0) {
        return std::nullopt;
    }
    // Submenus above the clicked frame close before the choice, so a submenu it opens goes on top.
    closeAbove(at->frame);
    return choose(at->frame, at->item);
}

int Menu::run() {
    if (frames_.empty()) {
        return command::kEscape;
    }
    // The menu is drawn again when it, or its active frame, is not shown, for example after
    // `erase`. A failure is reported, but the loop still runs.
    if (!shown() || !frames_[static_cast<std::size_t>(active())].shown()) {
        const int result = draw();
        if (result != status::kOk) {
            error(result);
        }
    }
    toolkit_.screen().hideCursor();
    helpShown_.reset();
    notifyHelp();
    for (;;) {
        const Event event = toolkit_.nextEvent(keys_);
        const auto result = event.kind == Event::Kind::Key ? key(event) : mouse(event);
        if (result) {
            return *result;
        }
        notifyHelp();
    }
}

} // namespace platform::toolkit
