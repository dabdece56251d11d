// The editor's undo log over a gap buffer: groups, typing runs, redo, the saved state and the
// size limit.

#include <string>

#include <gtest/gtest.h>

#include "platform/toolkit/undo.h"

namespace platform::toolkit {
namespace {

using Kind = UndoLog::Change::Kind;

class UndoTest : public ::testing::Test {
  protected:
    explicit UndoTest(std::size_t limit = 256 * 1024)
        : text_(memory_, 0x20000, 1024), log_(limit) {}

    // An edit as the editor makes one: the change on the text and in the log.
    void insert(std::uint32_t at, const std::string& s) {
        ASSERT_TRUE(text_.insert(at, s));
        log_.record({Kind::Insert, at, s});
    }
    void erase(std::uint32_t at, std::uint32_t count) {
        log_.record({Kind::Erase, at, text_.erase(at, count)});
    }
    void type(std::uint32_t at, const std::string& s) {
        for (const char c : s) {
            log_.begin(at, true);
            insert(at, std::string(1, c));
            ++at;
            log_.end(at);
        }
    }
    std::optional<std::uint32_t> undo() {
        return log_.undo([this](const UndoLog::Change& c) { ApplyChange(text_, c); });
    }
    std::optional<std::uint32_t> redo() {
        return log_.redo([this](const UndoLog::Change& c) { ApplyChange(text_, c); });
    }

    Memory memory_;
    TextBuffer text_;
    UndoLog log_;
};

TEST_F(UndoTest, AGroupIsUndoneAndRedoneAsOneStepWithItsCursors) {
    insert(0, "alpha beta gamma");
    // A block move: the erasure and the insertion in one group, around a nested one.
    log_.begin(6);
    erase(6, 5);
    log_.begin(0);
    insert(0, "beta ");
    log_.end(0);
    log_.end(5);
    EXPECT_EQ(text_.all(), "beta alpha gamma");
    EXPECT_EQ(log_.undoSteps(), 2u);

    EXPECT_EQ(undo(), 6u);
    EXPECT_EQ(text_.all(), "alpha beta gamma");
    EXPECT_EQ(redo(), 5u);
    EXPECT_EQ(text_.all(), "beta alpha gamma");
    EXPECT_EQ(undo(), 6u);
    EXPECT_EQ(undo(), 0u);
    EXPECT_EQ(text_.all(), "");
    EXPECT_FALSE(undo().has_value());
    EXPECT_EQ(log_.redoSteps(), 2u);
}

TEST_F(UndoTest, TypingGoesOnInOneStepUntilSealed) {
    type(0, "BEGIN");
    log_.seal();
    type(5, " END");
    EXPECT_EQ(log_.undoSteps(), 2u);
    EXPECT_EQ(undo(), 5u);
    EXPECT_EQ(text_.all(), "BEGIN");

    // An edit that is no typing ends the run too.
    type(5, "X");
    log_.begin(0);
    erase(0, 1);
    log_.end(0);
    type(4, "Y");
    EXPECT_EQ(text_.all(), "EGINYX");
    EXPECT_EQ(undo(), 4u);
    EXPECT_EQ(undo(), 0u);
    EXPECT_EQ(text_.all(), "BEGINX");
}

TEST_F(UndoTest, AnyNewChangeEmptiesTheRedoList) {
    type(0, "abc");
    undo();
    EXPECT_TRUE(log_.canRedo());
    type(0, "x");
    EXPECT_FALSE(log_.canRedo());
    EXPECT_FALSE(redo().has_value());
    EXPECT_EQ(text_.all(), "x");

    // Opening a group without changing anything keeps the redo list.
    undo();
    log_.begin(0);
    log_.end(0);
    EXPECT_TRUE(log_.canRedo());
}

TEST_F(UndoTest, TheSavedStateIsFoundAgainByUndoAndRedo) {
    EXPECT_TRUE(log_.atSaved());
    type(0, "one");
    log_.seal();
    EXPECT_FALSE(log_.atSaved());
    log_.markSaved();
    EXPECT_TRUE(log_.atSaved());
    type(3, " two");
    EXPECT_FALSE(log_.atSaved());
    undo();
    EXPECT_TRUE(log_.atSaved());
    undo();
    EXPECT_FALSE(log_.atSaved());
    redo();
    EXPECT_TRUE(log_.atSaved());
    undo();
    type(0, "other"); // the saved state cannot be reached any more
    EXPECT_FALSE(log_.atSaved());
    undo();
    EXPECT_FALSE(log_.atSaved());
}

TEST_F(UndoTest, ChangesOutsideAGroupAreStepsOfTheirOwn) {
    insert(0, "a");
    insert(1, "b");
    EXPECT_EQ(log_.undoSteps(), 2u);
    EXPECT_EQ(undo(), 1u);
    EXPECT_EQ(text_.all(), "a");
}

class SmallUndoTest : public UndoTest {
  protected:
    SmallUndoTest() : UndoTest(10) {}
};

TEST_F(SmallUndoTest, TheOldestStepsGoWhenTheLogIsFull) {
    for (const char* word : {"1234", "5678", "90ab", "cdef"}) {
        log_.begin(text_.size());
        insert(text_.size(), word);
        log_.end(text_.size());
    }
    EXPECT_EQ(log_.undoSteps(), 2u);
    undo();
    undo();
    EXPECT_FALSE(undo().has_value());
    EXPECT_EQ(text_.all(), "12345678");

    // The latest step stays even when it alone is larger than the limit.
    log_.begin(0);
    insert(0, std::string(40, 'z'));
    log_.end(40);
    EXPECT_EQ(log_.undoSteps(), 1u);
    undo();
    EXPECT_EQ(text_.all(), "12345678");
}

} // namespace
} // namespace platform::toolkit
