/*
 * Works out how the terminal can show pictures. graphicsHints reads the environment through the
 * given getter, with CV_GRAPHICS taking precedence, and graphicsQuery gives the bytes to send when
 * the protocol is still open. GraphicsAnswers is fed the terminal's input until complete(),
 * keeping the answers it knows apart from keyboard bytes, which takeOthers returns at the end.
 * decideGraphics takes the protocol from the hints, else a kitty reply, else sixel, else
 * quadrants, and the cell size from the answers.
 */
#include "platform/host/graphics_terminal.h"

#include <cstdlib>
#include <vector>

namespace platform::host {

namespace {

constexpr char kEscape = '\x1b';

bool contains(const char* text, std::string_view part) {
    return text != nullptr && std::string_view(text).find(part) != std::string_view::npos;
}

// The numbers of a parameter list such as "62;4;22".
std::vector<int> numbers(std::string_view parameters) {
    // Starts with one 0, so an empty list gives {0} and each ';' opens a new number: "6;16;8"
    // gives {6, 16, 8}. Other characters are skipped, and digits stop adding once a number reaches
    // 100000, far below int overflow.
    std::vector<int> out{0};
    for (const char c : parameters) {
        if (c == ';') {
            out.push_back(0);
        } else if (c >= '0' && c <= '9' && out.back() < 100000) {
            out.back() = out.back() * 10 + (c - '0');
        }
    }
    return out;
}

} // namespace

GraphicsHints graphicsHints(const char* (*get)(const char*)) {
    GraphicsHints hints;
    const char* colourTerm = get("COLORTERM");
    hints.trueColour = contains(colourTerm, "truecolor") || contains(colourTerm, "24bit");
    if (const char* chosen = get("CV_GRAPHICS"); chosen != nullptr && *chosen != '\0') {
        const std::string_view value(chosen);
        // The name is what precedes the first ':'; an unknown name sets no protocol, yet its
        // colour suffix still holds and the detection below decides.
        const std::string_view name = value.substr(0, value.find(':'));
        if (name == "kitty") {
            hints.protocol = GraphicsProtocol::Kitty;
        } else if (name == "sixel") {
            hints.protocol = GraphicsProtocol::Sixel;
        } else if (name == "halfblocks") {
            hints.protocol = GraphicsProtocol::HalfBlocks;
        } else if (name == "blocks") {
            hints.protocol = GraphicsProtocol::Quadrants;
        }
        if (value.ends_with(":24bit")) {
            hints.trueColour = true;
        } else if (value.ends_with(":256")) {
            hints.trueColour = false;
        }
        if (hints.protocol) {
            return hints;
        }
    }
    // With no hint the protocol stays open and the terminal is asked.
    if (contains(get("TERM"), "kitty") || get("KITTY_WINDOW_ID") != nullptr) {
        hints.protocol = GraphicsProtocol::Kitty;
    }
    return hints;
}

std::string_view graphicsQuery() {
    // A one-pixel query image in kitty's protocol, the cell size, the device attributes.
    return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
           "\x1b[16t"
           "\x1b[c";
}

void GraphicsAnswers::feed(std::string_view bytes) {
    pending_ += bytes;
    parse();
}

std::string GraphicsAnswers::takeOthers() {
    others_ += pending_; // the wait is over: what is left belongs to the keyboard
    pending_.clear();
    std::string out;
    out.swap(others_);
    return out;
}

void GraphicsAnswers::parse() {
    // Consumes whole sequences from the front of pending_; an incomplete one stays there for the
    // next feed, and i marks the first byte not yet consumed.
    std::size_t i = 0;
    while (i < pending_.size()) {
        if (pending_[i] != kEscape || i + 1 >= pending_.size()) {
            if (pending_[i] == kEscape) {
                break; // wait for what follows
            }
            others_ += pending_[i++];
            continue;
        }
        const char kind = pending_[i + 1];
        if (kind == '_') { // an application program command, up to ESC backslash
            const std::size_t end = pending_.find("\x1b\\", i + 2);
            if (end == std::string::npos) {
                break;
            }
            const std::string_view body = std::string_view(pending_).substr(i + 2, end - i - 2);
            // A kitty reply reporting success; any other such command is dropped, not passed to
            // the keyboard.
            if (body.starts_with("G") && body.find(";OK") != std::string_view::npos) {
                kitty_ = true;
            }
            i = end + 2;
            continue;
        }
        // An escape followed by anything else goes on byte by byte; the byte after it is handled
        // in the next round.
        if (kind != '[') {
            others_ += pending_[i++];
            continue;
        }
        std::size_t end = i + 2;
        // Skips parameter and intermediate bytes up to the final byte, 0x40 to 0x7E.
        while (end < pending_.size() && (pending_[end] < 0x40 || pending_[end] > 0x7E)) {
            ++end;
        }
        if (end >= pending_.size()) {
            break;
        }
        const std::string_view parameters = std::string_view(pending_).substr(i + 2, end - i - 2);
        const char final = pending_[end];
        // Primary device attributes: parameter 4 among them means sixel, and since they were asked
        // last their arrival ends the wait.
        if (final == 'c' && parameters.starts_with("?")) {
            for (const int p : numbers(parameters.substr(1))) {
                sixel_ = sixel_ || p == 4;
            }
            complete_ = true;
        } else if (final == 't' && parameters.starts_with("6;")) {
            const std::vector<int> n = numbers(parameters);
            if (n.size() == 3) {
                cellHeight_ = n[1];
                cellWidth_ = n[2];
            }
        } else {
            others_.append(pending_, i, end + 1 - i); // a key, not an answer
        }
        i = end + 1;
    }
    pending_.erase(0, i);
}

GraphicsCapabilities decideGraphics(const GraphicsHints& hints, const GraphicsAnswers* answers) {
    GraphicsCapabilities c;
    c.trueColour = hints.trueColour;
    if (answers != nullptr) {
        c.cellWidth = answers->cellWidth();
        c.cellHeight = answers->cellHeight();
    }
    if (hints.protocol) {
        c.protocol = *hints.protocol;
    } else if (answers != nullptr && answers->kitty()) {
        c.protocol = GraphicsProtocol::Kitty;
    } else if (answers != nullptr && answers->sixel()) {
        c.protocol = GraphicsProtocol::Sixel;
    }
    return c;
}

} // namespace platform::host
