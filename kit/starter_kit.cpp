/*
 * Finds the starter kit relative to the running program and copies its regular files into a
 * player's directory. CopyStarterKit lists and sorts the kit's files, makes the target, then for
 * each file either records the player's own case-insensitive match as kept or copies the file with
 * skip_existing. It stops at the first failed copy, and files copied before that stay in place and
 * stay listed. InitCommand prints both lists and then the error or a summary, returning 2 for bad
 * usage, 1 on failure and 0 on success.
 */
#include "kit/starter_kit.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <system_error>

namespace kit {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Whether `dir` has an entry that drive C: would take for `name`.
bool hasName(const fs::path& dir, const std::string& name, std::string& found) {
    std::error_code ec;
    // If `dir` cannot be listed, the loop sees no entries and the answer is false. The whole
    // directory is scanned on every call.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string entry = e.path().filename().string();
        // "hunter.cv" and "HUNTER.CV" both become "HUNTER.CV" and match, and `found` gets the
        // player's spelling.
        if (upper(entry) == upper(name)) {
            found = entry;
            return true;
        }
    }
    return false;
}

} // namespace

fs::path KitDirectoryFor(const fs::path& program) {
    // For "/usr/local/bin/corvatek-tools" this gives "/usr/local/share/corvatek/kit". For a bare
    // "corvatek-tools" both parents are empty, so it gives the relative "share/corvatek/kit".
    return program.parent_path().parent_path() / "share" / "corvatek" / "kit";
}

CopyResult CopyStarterKit(const fs::path& kit, const fs::path& target) {
    CopyResult result;
    std::error_code ec;
    std::vector<fs::path> files;
    // Only regular files are taken, so subdirectories of the kit are skipped.
    for (const fs::directory_entry& e : fs::directory_iterator(kit, ec)) {
        if (e.is_regular_file()) {
            files.push_back(e.path());
        }
    }
    // A missing kit and an empty kit give the same message.
    if (ec || files.empty()) {
        result.error = "the starter kit is not at " + kit.string();
        return result;
    }
    // Directory order is unspecified, so sorting fixes the order of both the copies and the
    // reported names.
    std::sort(files.begin(), files.end());
    fs::create_directories(target, ec);
    // create_directories succeeds quietly when the path already exists, so the is_directory check
    // catches a target that is an existing file.
    if (ec || !fs::is_directory(target)) {
        result.error = "cannot make the directory " + target.string();
        return result;
    }
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        std::string theirs;
        if (hasName(target, name, theirs)) {
            result.kept.push_back(theirs);
            continue;
        }
        // skip_existing: a file that appeared meanwhile is still not replaced.
        fs::copy_file(file, target / name, fs::copy_options::skip_existing, ec);
        // Returning here leaves the earlier copies on disk, and result.copied still names them.
        if (ec) {
            result.error = "cannot write " + (target / name).string() + ": " + ec.message();
            return result;
        }
        result.copied.push_back(name);
    }
    return result;
}

int InitCommand(const fs::path& kit, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err) {
    if (args.size() > 1) {
        err << "usage: corvatek-tools --init [DIR]\n";
        return 2;
    }
    // With no argument, the kit goes into the current directory.
    const fs::path target = args.empty() ? fs::path(".") : fs::path(args[0]);
    const CopyResult result = CopyStarterKit(kit, target);
    for (const std::string& name : result.copied) {
        out << "  put  " << name << '\n';
    }
    for (const std::string& name : result.kept) {
        out << "  kept " << name << " (already there)\n";
    }
    // The lists are printed before the error, so a partial copy is still reported.
    if (result.error) {
        err << "corvatek-tools: " << *result.error << '\n';
        return 1;
    }
    out << "The starter kit is in " << target.string() << " (" << result.copied.size()
        << " files put, " << result.kept.size() << " kept).\n";
    return 0;
}

int InitCommand(int argc, char** argv) {
    std::error_code ec;
    // On failure, argv[0] is used instead, so a relative argv[0] gives a kit path relative to the
    // current directory.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    // argv + 2 skips the program name and "--init", so this expects argc of at least 2.
    return InitCommand(KitDirectoryFor(ec ? fs::path(argv[0]) : program),
                       std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
}

} // namespace kit
