// Bytes the front end sends to the terminal for a change of the screen, against the least that
// any renderer drawing the same cells would have to send:
//   - the glyph of every changed cell as UTF-8;
//   - at each change of colour, an SGR sequence with only the colours that change;
//   - the cursor: the shortest move to each run of cells that does not follow the previous
//     one, and to the hardware cursor at the end, of every move a terminal knows: an absolute
//     address without the parameters that may be left out, a move along the row or column,
//     a column or row alone, a carriage return, line feed or backspace.
// Counters: bytes (sent per frame), minimum, ratio (bytes / minimum).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/host/code_page_437.h"
#include "platform/host/screen_renderer.h"

namespace platform::host {
namespace {

constexpr TerminalSize kTerminal{100, 30};

TextImage randomImage(std::mt19937& random) {
    TextImage image;
    image.cells.resize(static_cast<std::size_t>(image.columns * image.rows));
    for (Cell& cell : image.cells) {
        cell.character = static_cast<std::uint8_t>(0x20 + random() % 0xDF);
        cell.attribute = static_cast<std::uint8_t>(random());
    }
    image.cursorRow = 24;
    image.cursorColumn = 0;
    return image;
}

std::size_t glyphBytes(std::uint8_t character) {
    std::string s;
    appendUtf8(s, character == 0xFF ? U' ' : kCodePage437[character]);
    return s.size();
}

// The fewest bytes that move the cursor from one cell to another.
std::size_t moveBytes(int fromRow, int fromColumn, int row, int column) {
    if (fromRow == row && fromColumn == column) {
        return 0;
    }
    // A parameter of 1 may be left out.
    const auto parameter = [](int n) { return n == 1 ? std::size_t{0} : std::to_string(n).size(); };
    // ESC [ r ; c H, without "; c" in the first column.
    std::size_t best = 3 + parameter(row + 1) + (column == 0 ? 0 : 1 + parameter(column + 1));
    if (row == fromRow) {
        best = std::min(best, 3 + parameter(column + 1));                    // ESC [ c G
        best = std::min(best, 3 + parameter(std::abs(column - fromColumn))); // ESC [ n C or D
        if (column == 0 || column == fromColumn - 1) {
            best = 1; // carriage return, backspace
        }
    }
    if (column == fromColumn) {
        best = std::min(best, 3 + parameter(row + 1));                 // ESC [ r d
        best = std::min(best, 3 + parameter(std::abs(row - fromRow))); // ESC [ n A or B
        if (row == fromRow + 1) {
            best = 1; // line feed
        }
    }
    if (column == 0 && row == fromRow + 1) {
        best = std::min<std::size_t>(best, 2); // carriage return, line feed
    }
    return best;
}

// ESC [ parameters m with only what differs.
std::size_t colourChangeBytes(const CellStyle& from, const CellStyle& to) {
    std::size_t parameters = 0;
    std::size_t count = 0;
    if (from.foreground != to.foreground) { // 30-37, 90-97
        parameters += 2;
        ++count;
    }
    if (from.background != to.background) {
        parameters += to.background >= 8 ? 3 : 2; // 40-47, 100-107
        ++count;
    }
    if (count == 0) {
        return 0;
    }
    return 3 + parameters + (count - 1);
}

void measure(benchmark::State& state, std::size_t bytes, std::size_t frames, std::size_t minimum) {
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
    state.counters["minimum"] = static_cast<double>(minimum) / static_cast<double>(frames);
    state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(minimum);
}

// One cell somewhere on the screen changes its character and colours; the cursor stays where
// it is, so it has to be put back.
void OneChangedCell(benchmark::State& state) {
    std::mt19937 random(1);
    TextImage image = randomImage(random);
    ScreenRenderer renderer;
    std::string out;
    renderer.render(image, kTerminal, out);
    std::size_t bytes = 0;
    std::size_t minimum = 0;
    std::size_t frames = 0;
    CellStyle pen = styleOf(image.cells.back().attribute, false);
    for (auto _ : state) {
        const int row = static_cast<int>(random() % 25);
        const int column = static_cast<int>(random() % 80);
        Cell& cell = image.at(row, column);
        cell.character = static_cast<std::uint8_t>(cell.character % 0xDE + 0x21);
        cell.attribute = static_cast<std::uint8_t>(cell.attribute + 0x11);
        out.clear();
        renderer.render(image, kTerminal, out);
        benchmark::DoNotOptimize(out.data());
        const CellStyle style = styleOf(cell.attribute, false);
        bytes += out.size();
        minimum += moveBytes(image.cursorRow, image.cursorColumn, row, column) +
                   colourChangeBytes(pen, style) + glyphBytes(cell.character) +
                   moveBytes(row, column + 1, image.cursorRow, image.cursorColumn);
        pen = style;
        ++frames;
    }
    measure(state, bytes, frames, minimum);
}
BENCHMARK(OneChangedCell);

// Every cell changes its character and its colours.
void FullScreenChange(benchmark::State& state) {
    std::mt19937 random(2);
    std::array<TextImage, 2> images = {randomImage(random), randomImage(random)};
    for (std::size_t i = 0; i < images[0].cells.size(); ++i) {
        if (images[1].cells[i] == images[0].cells[i] ||
            images[1].cells[i].character == images[0].cells[i].character ||
            images[1].cells[i].attribute == images[0].cells[i].attribute) {
            images[1].cells[i] = {static_cast<std::uint8_t>(images[0].cells[i].character ^ 0x40),
                                  static_cast<std::uint8_t>(images[0].cells[i].attribute ^ 0x11)};
        }
    }
    // The least for drawing image `to` over the whole screen, the colours starting from
    // those of the last cell of the other image.
    std::array<std::size_t, 2> least{};
    for (int to = 0; to < 2; ++to) {
        const TextImage& image = images[to];
        CellStyle pen = styleOf(images[1 - to].cells.back().attribute, false);
        std::size_t n = moveBytes(image.cursorRow, image.cursorColumn, 0, 0);
        for (int row = 0; row < image.rows; ++row) {
            n += row > 0 ? moveBytes(row - 1, image.columns, row, 0) : 0;
            for (int column = 0; column < image.columns; ++column) {
                const CellStyle style = styleOf(image.at(row, column).attribute, false);
                n += colourChangeBytes(pen, style) + glyphBytes(image.at(row, column).character);
                pen = style;
            }
        }
        least[to] =
            n + moveBytes(image.rows - 1, image.columns, image.cursorRow, image.cursorColumn);
    }
    ScreenRenderer renderer;
    std::string out;
    renderer.render(images[1], kTerminal, out);
    std::size_t bytes = 0;
    std::size_t minimum = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        const int to = static_cast<int>(frames % 2);
        out.clear();
        renderer.render(images[to], kTerminal, out);
        benchmark::DoNotOptimize(out.data());
        bytes += out.size();
        minimum += least[to];
        ++frames;
    }
    measure(state, bytes, frames, minimum);
}
BENCHMARK(FullScreenChange);

// A frame in which nothing changed: nothing is sent, and finding that out is quick.
void NothingChanged(benchmark::State& state) {
    std::mt19937 random(3);
    const TextImage image = randomImage(random);
    ScreenRenderer renderer;
    std::string out;
    renderer.render(image, kTerminal, out);
    for (auto _ : state) {
        out.clear();
        renderer.render(image, kTerminal, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(NothingChanged);

} // namespace
} // namespace platform::host
