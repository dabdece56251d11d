/*
 * Splits command-line file names into a directory part and a name part, and asks DOS what a name
 * refers to. directoryPart, fileNamePart, hasWildcards and filesIn work on the text alone. The
 * others ask through Client, using attributes, the canonical name, opening the name, or a search.
 * directoryPart is shared by fileNamePart and namesMatching, so found entries get back the
 * directory the pattern gave.
 */
#include "platform/command/names.h"

#include "platform/command/device_bits.h"
#include "platform/command/text.h"
#include "platform/dos_interface/attributes.h"

namespace platform::command {

bool hasWildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// The part kept ends with its separator or colon, so a name can be appended directly: "A:\SUB\X"
// gives "A:\SUB\".
std::string directoryPart(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/:");
    return slash == std::string_view::npos ? std::string{} : std::string(name.substr(0, slash + 1));
}

std::string fileNamePart(std::string_view name) {
    return upperCase(name.substr(directoryPart(name).size()));
}

bool isFileEntry(std::uint16_t attributes) {
    return (attributes & (dos::attribute::kVolumeLabel | dos::attribute::kDirectory)) == 0;
}

bool isFile(const Client& dos, std::string_view name) {
    const Result<> a = dos.attributes(name);
    return a && isFileEntry(a.value);
}

// A trailing colon or slash counts as a directory without asking DOS, so "A:" and "SUB\" are taken
// as directories even if they do not exist.
bool isDirectory(const Client& dos, const std::string& name) {
    if (name.size() >= 2 && name.back() == ':') {
        return true;
    }
    if (!name.empty() && (name.back() == '\\' || name.back() == '/')) {
        return true;
    }
    const Result<> a = dos.attributes(name);
    if (a) {
        return (a.value & dos::attribute::kDirectory) != 0;
    }
    // A root has no attributes, and ".." or "." may lead to one.
    const auto canonical = dos.trueName(name);
    // Only a canonical name of three characters ending in ":\", such as "C:\", is a root.
    return canonical && canonical.value.size() == 3 && canonical.value.ends_with(":\\");
}

// The name is opened only to read its device information, and that handle is closed before
// returning. A name that cannot be opened is never a device.
bool isDevice(const Client& dos, const std::string& name) {
    const Result<> opened = dos.open(name, 0);
    if (!opened) {
        return false;
    }
    const Result<> info = dos.deviceInformation(opened.value);
    dos.close(opened.value);
    return info && (info.value & device_bits::kDevice) != 0;
}

std::vector<std::string> namesMatching(const Client& dos, const std::string& pattern) {
    const std::string directory = directoryPart(pattern);
    std::vector<std::string> names;
    // Only the value of find's result is read, and each found name gets the pattern's directory in
    // front of it.
    for (const auto& f : dos.find(pattern, 0).value) {
        names.push_back(directory + f.name);
    }
    return names;
}

std::string filesIn(const std::string& directory) {
    return directory + (directory.back() == '\\' || directory.back() == ':' ? "*.*" : "\\*.*");
}

} // namespace platform::command
