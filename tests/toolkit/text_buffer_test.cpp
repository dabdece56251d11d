// The editor's gap buffer and its line cache, over plain machine memory, checked against a
// std::string doing the same edits.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/toolkit/text_buffer.h"

namespace platform::toolkit {
namespace {

// Linear address in machine memory where the buffer's bytes start; adopt takes text written here
// directly.
constexpr Linear kBase = 0x20000;

class TextBufferTest : public ::testing::Test {
  protected:
    // Capacity defaults to 64 bytes, so the fit checks below reach the limit quickly.
    explicit TextBufferTest(std::uint32_t capacity = 64) : buffer_(memory_, kBase, capacity) {}

    // The line starts the buffer reports, and the ones a plain scan finds.
    static std::vector<std::uint32_t> scannedStarts(const std::string& text) {
        std::vector<std::uint32_t> starts{0};
        for (std::uint32_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                starts.push_back(i + 1);
            }
        }
        return starts;
    }
    std::vector<std::uint32_t> reportedStarts() const {
        std::vector<std::uint32_t> starts;
        for (std::uint32_t line = 0; line < buffer_.lineCount(); ++line) {
            starts.push_back(buffer_.lineStart(line));
        }
        return starts;
    }

    Memory memory_;
    TextBuffer buffer_;
};

TEST_F(TextBufferTest, InsertsAndErasesAnywhere) {
    ASSERT_TRUE(buffer_.insert(0, "world"));
    ASSERT_TRUE(buffer_.insert(0, "hello "));
    // "hello world" is 11 bytes, so offset 11 appends at the end.
    ASSERT_TRUE(buffer_.insert(11, "!"));
    ASSERT_TRUE(buffer_.insert(5, ","));
    EXPECT_EQ(buffer_.all(), "hello, world!");
    EXPECT_EQ(buffer_.erase(5, 2), ", ");
    EXPECT_EQ(buffer_.all(), "helloworld!");
    // erase returns what it removed. A count running past the end is cut, so 10 from offset 9
    // removes just the two bytes left.
    EXPECT_EQ(buffer_.erase(9, 10), "d!") << "cut at the end of the text";
    EXPECT_EQ(buffer_.all(), "helloworl");
    EXPECT_EQ(buffer_.at(4), 'o');
    EXPECT_EQ(buffer_.text(3, 4), "lowo");
    EXPECT_EQ(buffer_.size(), 9u);
    EXPECT_EQ(buffer_.room(), 64u - 9u);
}

TEST_F(TextBufferTest, TextThatDoesNotFitChangesNothing) {
    ASSERT_TRUE(buffer_.insert(0, std::string(60, 'x')));
    // 60 plus 5 exceeds the 64-byte capacity, so the insert fails and the text is unchanged; 4
    // fills it exactly.
    EXPECT_FALSE(buffer_.insert(30, "12345"));
    EXPECT_EQ(buffer_.all(), std::string(60, 'x'));
    EXPECT_TRUE(buffer_.insert(30, "1234"));
    EXPECT_EQ(buffer_.room(), 0u);
    EXPECT_FALSE(buffer_.insert(0, "y"));
    // Offset 65 lies past the 64-byte text, so even empty text is refused.
    EXPECT_FALSE(buffer_.insert(65, "")) << "beyond the end";
}

TEST_F(TextBufferTest, LinesEndAtLineFeedsWithTheirCarriageReturns) {
    // 14 bytes. Only '\n' ends a line, and a '\r' just before it is left out of the line's end,
    // while a lone '\r' stays in the line. The trailing break leaves an empty fifth line at offset
    // 14.
    ASSERT_TRUE(buffer_.insert(0, "ab\r\ncd\nx\ry\r\n\r\n"));
    ASSERT_EQ(buffer_.lineCount(), 5u);
    struct Line {
        std::uint32_t start, end;
        const char* text;
    };
    const Line lines[] = {{0, 2, "ab"}, {4, 6, "cd"}, {7, 10, "x\ry"}, {12, 12, ""}, {14, 14, ""}};
    for (std::uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buffer_.lineStart(i), lines[i].start);
        EXPECT_EQ(buffer_.lineEnd(i), lines[i].end);
        EXPECT_EQ(buffer_.lineText(i), lines[i].text);
    }
    EXPECT_EQ(buffer_.lineOf(0), 0u);
    EXPECT_EQ(buffer_.lineOf(3), 0u) << "the line feed belongs to its line";
    EXPECT_EQ(buffer_.lineOf(4), 1u);
    EXPECT_EQ(buffer_.lineOf(14), 4u);
}

TEST_F(TextBufferTest, LineCacheFollowsEdits) {
    ASSERT_TRUE(buffer_.insert(0, "one\ntwo\nthree\n"));
    // After both inserts the text is "ona\nbe\n\ntwo\nthree\n". Erasing 7 bytes from offset 1 then
    // leaves "otwo\nthree\n", and dropping the last line feed leaves two lines.
    ASSERT_TRUE(buffer_.insert(4, "\n"));   // at the start of a line
    ASSERT_TRUE(buffer_.insert(2, "a\nb")); // splits the first line
    EXPECT_EQ(reportedStarts(), scannedStarts(buffer_.all()));
    EXPECT_EQ(buffer_.all(), "ona\nbe\n\ntwo\nthree\n");
    EXPECT_EQ(buffer_.erase(1, 7), "na\nbe\n\n"); // across three line breaks
    EXPECT_EQ(reportedStarts(), (std::vector<std::uint32_t>{0, 5, 11}));
    buffer_.erase(buffer_.size() - 1, 1);
    EXPECT_EQ(buffer_.lineCount(), 2u);
    buffer_.clear();
    // An empty buffer still has one line, from 0 to 0.
    EXPECT_EQ(buffer_.lineCount(), 1u);
    EXPECT_EQ(buffer_.lineEnd(0), 0u);
}

TEST_F(TextBufferTest, AdoptedBytesBecomeTheTextAndTheRunsGiveItBack) {
    const std::string file = "PROGRAM A;\r\nBEGIN\r\nEND.\r\n";
    memory_.write(kBase,
                  std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    // adopt takes the bytes already at kBase as the text and builds the line cache from them.
    buffer_.adopt(static_cast<std::uint32_t>(file.size()));
    EXPECT_EQ(buffer_.all(), file);
    EXPECT_EQ(buffer_.lineCount(), 4u);
    EXPECT_EQ(buffer_.lineText(1), "BEGIN");

    ASSERT_TRUE(buffer_.insert(12, "VAR X;\r\n")); // the gap is now in the middle
    std::string written;
    // runs gives the stored text in order as address and length pieces. Read back together, they
    // give the text without the gap, ready to be written out.
    for (const auto& run : buffer_.runs()) {
        std::vector<std::uint8_t> bytes(run.length);
        memory_.read(run.address, bytes);
        written.append(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(written, "PROGRAM A;\r\nVAR X;\r\nBEGIN\r\nEND.\r\n");
    EXPECT_EQ(buffer_.lineText(1), "VAR X;");
}

TEST_F(TextBufferTest, ManyEditsAgreeWithAPlainString) {
    // The fixed seed makes every run do the same 2000 edits, checked against the model string.
    std::mt19937 random(1994);
    std::string model;
    const std::string pieces[] = {"a", "\n", "bc\r\n", "\r\n\r\n", "xyz", ""};
    for (int step = 0; step < 2000; ++step) {
        const auto size = static_cast<std::uint32_t>(model.size());
        const std::uint32_t at = random() % (size + 1);
        if (random() % 2 == 0) {
            const std::string& piece = pieces[random() % std::size(pieces)];
            // An insert must succeed exactly when the piece fits in the bytes the model leaves
            // free of 64; the empty piece always fits.
            const bool fits = piece.size() <= 64 - size;
            ASSERT_EQ(buffer_.insert(at, piece), fits);
            if (fits) {
                model.insert(at, piece);
            }
        } else {
            const std::uint32_t count = random() % 6;
            // substr cuts an over-long count the same way erase does, so both must return the same
            // bytes.
            ASSERT_EQ(buffer_.erase(at, count), model.substr(at, count));
            model.erase(at, count);
        }
        ASSERT_EQ(buffer_.all(), model) << "step " << step;
        ASSERT_EQ(reportedStarts(), scannedStarts(model)) << "step " << step;
        // Every position, the end included, must lie in the line lineOf names: at or after its
        // start and before the next line's.
        for (std::uint32_t pos = 0; pos <= model.size(); ++pos) {
            const auto line = buffer_.lineOf(pos);
            ASSERT_LE(buffer_.lineStart(line), pos);
            ASSERT_TRUE(line + 1 == buffer_.lineCount() || buffer_.lineStart(line + 1) > pos);
        }
    }
}

class FullSizeTextBufferTest : public TextBufferTest {
  protected:
    FullSizeTextBufferTest() : TextBufferTest(65519) {}
};

TEST_F(FullSizeTextBufferTest, HoldsAFullBufferOfText) {
    std::string line(78, 'x');
    line += "\r\n";
    std::string text;
    // 818 lines of 80 bytes make 65440 bytes and leave 79 free. The count is those 818 plus the
    // empty line after the last break, 819.
    while (text.size() + line.size() <= 65519) {
        text += line;
    }
    ASSERT_TRUE(buffer_.insert(0, text));
    EXPECT_EQ(buffer_.lineCount(), text.size() / 80 + 1);
    buffer_.erase(40000, 80);
    ASSERT_TRUE(buffer_.insert(80, line));
    EXPECT_EQ(buffer_.all(), text);
}

} // namespace
} // namespace platform::toolkit
