#pragma once
// The editor's undo: a log of the primitive changes made to the text (an insertion or an
// erasure of bytes at a position), gathered into groups. One group is one step for the user: a
// command opens a group, makes its changes and closes it, so a block move or a replace of every
// match is undone at once. Consecutive typing may go on in the group before it until the editor
// seals it; nothing depends on the clock. Undoing moves a group to the redo list; any new change
// empties that list.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/text_buffer.h"

namespace platform::toolkit {

class UndoLog {
  public:
    using Pos = TextBuffer::Pos;

    struct Change {
        enum class Kind { Insert, Erase };
        Kind kind = Kind::Insert;
        Pos at = 0;
        std::string text; // inserted, or erased

        Change inverse() const;
    };
    struct Group {
        std::vector<Change> changes;
        Pos cursorBefore = 0;
        Pos cursorAfter = 0;
        std::uint64_t id = 0;
        bool typing = false;
    };

    // Bytes of changed text the log keeps at most; the oldest groups go first.
    explicit UndoLog(std::size_t limit = 256 * 1024) : limit_(limit) {}

    // Opens a group (groups nest: only the outermost ones count). A typing group continues the
    // group before it when that one was typing too and has not been sealed since.
    void begin(Pos cursor, bool typing = false);
    void record(Change change);
    void end(Pos cursor);
    // The next typing starts a group of its own.
    void seal() { sealed_ = true; }
    void clear();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Carries out one change on the text.
    using Apply = std::function<void(const Change&)>;
    // Reverts the latest group, last change first, and returns the cursor from before it.
    std::optional<Pos> undo(const Apply& apply);
    // Makes the latest undone group again and returns the cursor from after it.
    std::optional<Pos> redo(const Apply& apply);

    // The text as it is now counts as saved; it is modified whenever undo and redo lead
    // elsewhere.
    void markSaved() { saved_ = currentId(); }
    bool atSaved() const { return saved_ == currentId(); }

    std::size_t undoSteps() const { return undo_.size(); }
    std::size_t redoSteps() const { return redo_.size(); }

  private:
    std::uint64_t currentId() const { return undo_.empty() ? 0 : undo_.back().id; }
    void trim();

    std::size_t limit_;
    std::size_t bytes_ = 0;
    std::deque<Group> undo_;
    Group pending_; // opened, to be kept once it holds a change
    std::vector<Group> redo_;
    int depth_ = 0;
    bool open_ = false; // the group at the back of undo_ takes the changes
    bool sealed_ = true;
    std::uint64_t nextId_ = 1;
    std::uint64_t saved_ = 0;
};

// Carries out a change on a buffer; false when an insertion does not fit.
bool ApplyChange(TextBuffer& text, const UndoLog::Change& change);

} // namespace platform::toolkit
