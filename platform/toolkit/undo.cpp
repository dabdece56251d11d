/*
 * Keeps the undo groups in a deque and the undone groups in a redo vector. begin and end count a
 * nesting depth, and a group is pushed onto the undo list only when the first change is recorded
 * in it, so a command that changes nothing leaves no step. Each kept group gets a new id, and the
 * saved mark is compared with the latest group's id. trim drops whole groups from the front once
 * the recorded bytes pass the limit.
 */
#include "platform/toolkit/undo.h"

namespace platform::toolkit {

UndoLog::Change UndoLog::Change::inverse() const {
    return {kind == Kind::Insert ? Kind::Erase : Kind::Insert, at, text};
}

void UndoLog::begin(Pos cursor, bool typing) {
    // A nested begin only raises the depth; the cursor and typing flag it was given are ignored.
    if (depth_++ > 0) {
        return;
    }
    // To continue a group, open_ is set so that record appends to undo_.back(), which keeps its id
    // and cursorBefore. This happens only while the redo list is empty.
    if (typing && !sealed_ && !undo_.empty() && undo_.back().typing && redo_.empty()) {
        open_ = true;
        return;
    }
    open_ = false;
    pending_ = Group{};
    pending_.cursorBefore = cursor;
    pending_.typing = typing;
}

void UndoLog::record(Change change) {
    // A change recorded outside any group becomes a group of its own, with the change's position
    // as the cursor both before and after.
    if (depth_ == 0) {
        const Pos at = change.at;
        begin(at);
        record(std::move(change));
        end(at);
        return;
    }
    if (!open_) {
        // A new id here makes atSaved false until markSaved is called again.
        pending_.id = nextId_++;
        undo_.push_back(std::move(pending_));
        redo_.clear();
        open_ = true;
    }
    bytes_ += change.text.size();
    undo_.back().changes.push_back(std::move(change));
}

void UndoLog::end(Pos cursor) {
    if (depth_ == 0 || --depth_ > 0) {
        return;
    }
    if (!open_) {
        // A group that recorded nothing still seals, so the next typing starts a fresh group.
        sealed_ = true;
        return;
    }
    Group& group = undo_.back();
    group.cursorAfter = cursor;
    // Only a typing group stays unsealed, so the next typing begin can continue it.
    sealed_ = !group.typing;
    open_ = false;
    trim();
}

void UndoLog::clear() {
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
    depth_ = 0;
    open_ = false;
    sealed_ = true;
    saved_ = 0;
}

std::optional<UndoLog::Pos> UndoLog::undo(const Apply& apply) {
    if (undo_.empty() || depth_ > 0) {
        return std::nullopt;
    }
    Group group = std::move(undo_.back());
    undo_.pop_back();
    // Changes are reverted last first because each later change's position assumes the earlier
    // ones were already made.
    for (auto it = group.changes.rbegin(); it != group.changes.rend(); ++it) {
        bytes_ -= it->text.size();
        apply(it->inverse());
    }
    const Pos cursor = group.cursorBefore;
    redo_.push_back(std::move(group));
    // After an undo or redo, new typing never joins a group that has just moved between the lists.
    sealed_ = true;
    return cursor;
}

std::optional<UndoLog::Pos> UndoLog::redo(const Apply& apply) {
    if (redo_.empty() || depth_ > 0) {
        return std::nullopt;
    }
    Group group = std::move(redo_.back());
    redo_.pop_back();
    for (const Change& change : group.changes) {
        bytes_ += change.text.size();
        apply(change);
    }
    const Pos cursor = group.cursorAfter;
    undo_.push_back(std::move(group));
    sealed_ = true;
    // A redo adds bytes back, so it can pass the limit again.
    trim();
    return cursor;
}

void UndoLog::trim() {
    // At least one group is kept, even when it alone is over the limit.
    while (bytes_ > limit_ && undo_.size() > 1) {
        for (const Change& change : undo_.front().changes) {
            bytes_ -= change.text.size();
        }
        undo_.pop_front();
    }
}

bool ApplyChange(TextBuffer& text, const UndoLog::Change& change) {
    if (change.kind == UndoLog::Change::Kind::Insert) {
        return text.insert(change.at, change.text);
    }
    // The erased length is the recorded text's size; this branch always reports success.
    text.erase(change.at, static_cast<std::uint32_t>(change.text.size()));
    return true;
}

} // namespace platform::toolkit
