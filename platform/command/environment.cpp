/*
 * Holds the environment as NAME=value strings mirrored into a DOS block that the PSP names. setUp
 * must come first: it copies the inherited strings into a block allocated with INT 21h function
 * 48h, points the PSP at it and frees the old block. set rewrites the block only when the new list
 * fits the capacity setUp fixed, while variable and searchPath read the list alone.
 */
#include "platform/command/environment.h"

#include <algorithm>

#include "platform/command/text.h"
#include "platform/dos_interface/layout.h"

namespace platform::command {

namespace {

// Room a secondary command processor keeps for new variables beyond what it inherits.
constexpr std::uint16_t kSlack = 128;

} // namespace

void Environment::setUp(std::uint16_t bytes) {
    Memory& m = dos_.memory();
    dos::Psp psp(m, dos_.psp());
    const std::uint16_t inherited = psp.environment();
    // Starts at 1 for the block's final zero; each string adds its length and its own zero.
    std::size_t used = 1;
    if (inherited != 0) {
        const std::string strings = dos::environmentStrings(m, inherited);
        for (const auto& entry : split(strings, std::string_view("\0", 1))) {
            if (!entry.empty()) {
                entries_.emplace_back(entry);
                used += entry.size() + 1;
            }
        }
    }
    // A block of its own, of the size asked for, with room to spare beyond what it inherits.
    const std::size_t wanted =
        std::min<std::size_t>(std::max<std::size_t>(bytes, used + kSlack), kMaximumBytes);
    const auto paragraphs =
        static_cast<std::uint16_t>(paragraphsFor(static_cast<std::uint32_t>(wanted)));
    Registers allocate = dos_.request(0x4800);
    allocate.bx = paragraphs;
    const Registers block = dos_.call(allocate);
    // The inherited block is kept, with a capacity equal to what it already holds, so any set that
    // makes the environment larger fails.
    if (block.carry()) {
        segment_ = inherited;
        capacity_ = static_cast<std::uint16_t>(used);
        return;
    }
    segment_ = block.ax;
    capacity_ = static_cast<std::uint16_t>(paragraphs * 16u);
    psp.setEnvironment(segment_);
    write();
    if (inherited != 0) {
        dos_.freeBlock(inherited);
    }
}

std::string Environment::variable(std::string_view name) const {
    // Only the asked name is uppercased, so an inherited entry with a lowercase name is not found;
    // the first match wins.
    const std::string key = upperCase(name) + "=";
    for (const auto& e : entries_) {
        if (e.compare(0, key.size(), key) == 0) {
            return e.substr(key.size());
        }
    }
    return {};
}

bool Environment::set(std::string_view name, std::string_view value) {
    const std::string key = upperCase(name) + "=";
    std::vector<std::string> changed;
    bool replaced = false;
    // The first entry for the name is replaced in place and later duplicates are dropped. An empty
    // value drops them all, and a new name goes last.
    for (const auto& e : entries_) {
        if (e.compare(0, key.size(), key) == 0) {
            if (!value.empty() && !replaced) {
                changed.push_back(key + std::string(value));
            }
            replaced = true;
        } else {
            changed.push_back(e);
        }
    }
    if (!replaced && !value.empty()) {
        changed.push_back(key + std::string(value));
    }
    std::size_t bytes = 1;
    for (const auto& e : changed) {
        bytes += e.size() + 1;
    }
    if (bytes > capacity_) {
        return false;
    }
    entries_ = std::move(changed);
    write();
    return true;
}

void Environment::write() {
    Memory& m = dos_.memory();
    std::uint16_t offset = 0;
    for (const auto& e : entries_) {
        dos::writeAsciiz(m, FarPtr{segment_, offset}, e);
        offset = static_cast<std::uint16_t>(offset + e.size() + 1);
    }
    m.write8(FarPtr{segment_, offset}, 0);
    // An empty environment gets a second zero byte.
    if (offset == 0) {
        m.write8(FarPtr{segment_, 1}, 0);
    }
}

std::vector<std::string> Environment::searchPath() const {
    std::vector<std::string> out;
    const std::string path = variable("PATH"); // split's pieces point into it
    for (const auto& d : split(path, ";")) {
        std::string entry(trim(d));
        if (entry.empty()) {
            continue;
        }
        if (entry.back() != '\\' && entry.back() != ':') {
            entry += '\\';
        }
        out.push_back(upperCase(entry));
    }
    return out;
}

} // namespace platform::command
