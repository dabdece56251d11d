#pragma once
// How a terminal can show pictures, found out once: the environment variable CV_GRAPHICS
// decides when set; otherwise hints in the environment, then the terminal's own answers to a
// few queries (the kitty graphics protocol's query, the cell size in pixels, and the primary
// device attributes, whose parameter 4 means sixel). Blocks of Unicode quadrants always work.
//
// CV_GRAPHICS: "kitty", "sixel", "blocks" (quadrants) or "halfblocks", optionally followed by
// ":24bit" or ":256" for the colours of the blocks (else COLORTERM decides).

#include <optional>
#include <string>
#include <string_view>

namespace platform::host {

enum class GraphicsProtocol { Kitty, Sixel, Quadrants, HalfBlocks };

struct GraphicsCapabilities {
    GraphicsProtocol protocol = GraphicsProtocol::Quadrants;
    bool trueColour = false; // 24-bit colours; otherwise the 256 of xterm
    int cellWidth = 0;       // pixels of a character cell, when the terminal said
    int cellHeight = 0;
    friend bool operator==(const GraphicsCapabilities&, const GraphicsCapabilities&) = default;
};

// What the environment says. Nothing for the protocol when the terminal must be asked.
struct GraphicsHints {
    std::optional<GraphicsProtocol> protocol;
    bool trueColour = false;
};
// `get` reads an environment variable (null when unset).
GraphicsHints graphicsHints(const char* (*get)(const char*));

// The bytes that ask the terminal; the primary device attributes come last, so their answer
// ends the wait.
std::string_view graphicsQuery();

// Reads the terminal's answers out of its input; what is not an answer is kept for the
// keyboard.
class GraphicsAnswers {
  public:
    // Takes bytes from the terminal.
    void feed(std::string_view bytes);
    // The primary device attributes have come: every answer there will be is in.
    bool complete() const { return complete_; }
    // At the end of the wait: the bytes that were no answer (keys typed meanwhile).
    std::string takeOthers();

    bool kitty() const { return kitty_; }
    bool sixel() const { return sixel_; }
    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return cellHeight_; }

  private:
    void parse();

    std::string pending_;
    std::string others_;
    bool complete_ = false;
    bool kitty_ = false;
    bool sixel_ = false;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
};

// The capabilities from the hints and, when they leave the protocol open, the answers.
GraphicsCapabilities decideGraphics(const GraphicsHints& hints, const GraphicsAnswers* answers);

} // namespace platform::host
