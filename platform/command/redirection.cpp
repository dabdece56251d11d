/*
 * Takes "<", ">" and ">>" out of a command line as Redirect records and leaves the rest as the
 * command text, and splits a pipeline at "|". Redirections then puts the redirects into force one
 * at a time and records how to reverse each one. A caller applies every redirect of a command,
 * runs the command, and then calls undoAll, which also clears up after an apply that stopped
 * partway.
 */
#include "platform/command/redirection.h"

#include <algorithm>

#include "platform/command/text.h"

namespace platform::command {

std::optional<RedirectedCommand> parseRedirections(std::string_view line) {
    RedirectedCommand out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '<' && c != '>') {
            out.command.push_back(c);
            continue;
        }
        // "<" redirects the input handle; ">" and ">>" redirect the output handle.
        Redirect r{c == '<' ? handle::kInput : handle::kOutput, {}, false};
        if (c == '>' && i + 1 < line.size() && line[i + 1] == '>') {
            r.append = true;
            ++i;
        }
        // Skips the operator, then any blanks before the name, so "> OUT" and ">OUT" parse alike.
        ++i;
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        while (i < line.size() && !isBlank(line[i]) && line[i] != '<' && line[i] != '>') {
            r.name.push_back(line[i++]);
        }
        // Steps back because the loop's ++i would otherwise skip the character that ended the
        // name. In "A>B<C", that character is the "<" of the next redirect.
        --i;
        // A bare operator, or "<" directly followed by another operator as in "A >>> B", makes the
        // whole line unparsable.
        if (r.name.empty()) {
            return std::nullopt;
        }
        out.redirects.push_back(std::move(r));
    }
    return out;
}

std::optional<std::vector<std::string>> pipelineStages(std::string_view line) {
    std::vector<std::string> stages;
    // split keeps empty pieces, so "A||B" or a trailing "|" gives a blank stage and the result is
    // nothing.
    for (const auto& stage : split(line, "|")) {
        if (trim(stage).empty()) {
            return std::nullopt;
        }
        stages.emplace_back(trim(stage));
    }
    return stages;
}

bool Redirections::apply(const Redirect& redirect) {
    const std::uint16_t h = redirect.handle;
    Result<> file = h == handle::kInput ? dos_.open(redirect.name, 0)
                    : redirect.append   ? dos_.open(redirect.name, 1)
                                        : dos_.create(redirect.name);
    if (h == handle::kInput && !file) {
        output_.error("File not found");
        return false;
    }
    // An existing ">>" file is written at its end. One that cannot be opened is created instead.
    if (redirect.append && file) {
        dos_.seek(file.value, Origin::End, 0);
    } else if (redirect.append) {
        file = dos_.create(redirect.name);
    }
    if (!file) {
        output_.error("File creation error");
        return false;
    }
    // The duplicate keeps the handle's old target reachable after forceDuplicate makes the handle
    // point at the file.
    const Result<> saved = dos_.duplicate(h);
    dos_.forceDuplicate(file.value, h);
    saved_.push_back({h, saved.value, file.value});
    return true;
}

// Undoes in reverse order so that a handle redirected twice, as in ">A >B", ends up on its
// original target. Popping the second entry points it back at A, and popping the first points it
// back where it led before.
void Redirections::undoAll() {
    while (!saved_.empty()) {
        const Saved s = saved_.back();
        saved_.pop_back();
        dos_.forceDuplicate(s.saved, s.handle);
        dos_.close(s.saved);
        dos_.close(s.file);
    }
}

} // namespace platform::command
