#pragma once
// The pull-down menu: a horizontal bar and framed vertical submenus below it, each frame a
// window of its own. Items carry a text, a display position, a hot-key position, a command id,
// a help text and optionally the submenu they open. Running the menu reads keys (and the mouse)
// until an item without submenu is chosen (command::kAccept), Escape is pressed on the bar
// (command::kEscape), or a key bound to another command in the menu's key table is pressed
// (that command). The id of the item highlighted at that moment is the menu's choice.
//
// Every frame remembers its current item: where the highlight starts when the frame opens, and
// the item that carries the frame's marker. Choosing an item makes it, and the items that lead
// to it, current; moving the highlight alone does not. After a choice the frame that held the
// chosen item closes; the frames above it stay open for the next run.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/heap.h"
#include "platform/toolkit/keys.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/types.h"
#include "platform/toolkit/window.h"

namespace platform::toolkit {

enum class Orientation { Horizontal, Vertical };

// How every frame of a menu looks, the bar included.
struct MenuLook {
    Border border = kDoubleAcrossBorder;
    bool shadow = true;
    std::chrono::milliseconds animationStep{15};
};

class Menu {
  public:
    static constexpr int kMaxLevels = 5; // the bar and four levels of submenus below it
    static constexpr int kMaxFrames = 64;
    static constexpr int kMaxItemsPerFrame = 32;

    struct Item {
        std::string text;
        int position = 1;       // bar: column from the bar's first column; submenu: row
        int hotKeyPosition = 0; // index from 1 into text; 0 for none
        std::int32_t id = 0;
        std::string help;
        bool enabled = true;
        int submenu = -1; // frame index, or -1
        HeapBlock record;

        std::uint8_t hotKey() const; // upper case, 0 for none
    };
    struct Frame {
        Rect area;
        Orientation orientation = Orientation::Vertical;
        std::string leftMarker, rightMarker; // around the current item
        int parent = -1;                     // frame index
        std::vector<Item> items;
        int current = 0;
        int highlight = 0;
        std::unique_ptr<Window> window;
        HeapBlock record;

        bool shown() const { return window != nullptr && window->shown(); }
    };

    using ErrorHook = std::function<void(int status)>;
    using HelpHook = std::function<void(std::int32_t id, const std::string& help)>;
    using ItemTextHook = std::function<void(std::int32_t id, std::string& text)>;

    Menu(Toolkit& toolkit, const ColourSet& colours, const MenuLook& look = {});
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // --- Building, in tree order. Each returns a status; after the first failure nothing more
    // is added and every call returns that status again.

    // The bar: frame 0, horizontal, item area `area`.
    int addBar(const Rect& area);
    // An item at the end of the frame being built.
    int addItem(std::string text, int position, int hotKeyPosition, std::int32_t id,
                std::string help);
    // A vertical submenu opened by the last item added; items added next go into it.
    int beginSubmenu(const Rect& area);
    // Markers shown left and right of the current item of the frame being built; the other
    // items get blanks of the same widths.
    int setMarkers(std::string left, std::string right);
    // Back to the frame that the submenu hangs from.
    int endSubmenu();
    // A title at the top right of the bar's border.
    void setTitle(std::string text, Attr attr);
    int status() const { return status_; }

    const std::vector<Frame>& frames() const { return frames_; }

    // --- State kept between runs.

    void setEnabled(std::int32_t id, bool enabled);
    bool isEnabled(std::int32_t id) const;
    // Makes the item its frame's current item.
    void setCurrent(std::int32_t id);
    // The id of the current item of the frame that holds `id`; -1 when there is no such item.
    std::int32_t currentOf(std::int32_t id) const;
    KeyTable& keys() { return keys_; }
    void setErrorHook(ErrorHook hook) { errorHook_ = std::move(hook); }
    void setHelpHook(HelpHook hook) { helpHook_ = std::move(hook); }
    // Called whenever an item is drawn, with the text about to be shown.
    void setItemTextHook(ItemTextHook hook) { itemTextHook_ = std::move(hook); }

    // --- Showing and running.

    // Draws the bar and the submenus that are open. Returns a status.
    int draw();
    void erase();
    bool shown() const { return !frames_.empty() && frames_[0].shown(); }
    // Runs until a command ends it; see the top of this file.
    int run();
    // The id of the item highlighted when the menu last returned, or -1.
    std::int32_t choice() const { return choice_; }
    // The frames open now, the bar first.
    const std::vector<int>& openFrames() const { return open_; }

  private:
    struct Hit {
        int frame;
        int item; // -1: on the frame but on no item
    };
    struct Found {
        int frame;
        int item;
    };

    int fail(int status);
    int building() const { return building_.empty() ? -1 : building_.back(); }
    std::optional<Found> find(std::int32_t id) const;
    int level(int frame) const;

    std::string displayText(const Item& item) const;
    Rect itemCells(int frame, int item) const;
    void drawItem(int frame, int item);
    void drawItems(int frame);
    // Draws one item (or all, for -1) of an open frame that may lie under open submenus: they
    // are put aside at once and drawn again over it, so that they stay whole and what they
    // keep of the screen under them stays true.
    void redraw(int frame, int item = -1);
    int showFrame(int frame);
    int openFrame(int frame);
    void closeTop();
    void closeAbove(int frame);

    int active() const { return open_.back(); }
    // The next enabled item from `from` going by `step`, wrapping; -1 when none is enabled.
    int nextEnabled(int frame, int from, int step) const;
    bool moveHighlight(int frame, int step);
    void highlightItem(int frame, int item);
    void notifyHelp();
    // Acts on choosing an item of an open frame; returns a command when the menu ends.
    std::optional<int> choose(int frame, int item);
    std::optional<int> hotKey(int frame, std::uint8_t character);
    std::optional<int> key(const Event& event);
    std::optional<int> mouse(const Event& event);
    std::optional<Hit> hit(int row, int col) const;
    void switchBarItem(int step);
    void error(int status);

    Toolkit& toolkit_;
    ColourSet colours_;
    MenuLook look_;
    std::vector<Frame> frames_;
    std::vector<int> building_;
    std::vector<int> open_; // open frames, the bar first once drawn
    int status_ = status::kOk;
    std::string title_;
    Attr titleAttr_;
    KeyTable keys_;
    ErrorHook errorHook_;
    HelpHook helpHook_;
    ItemTextHook itemTextHook_;
    std::int32_t choice_ = -1;
    std::optional<Found> helpShown_;
};

} // namespace platform::toolkit
