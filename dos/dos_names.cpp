#include "dos/dos_names.h"

#include <cstring>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/os/os_files.h"
#include "pc/cp437.h"
#include "pc/machine.h"

namespace qx {
namespace {

bool validNameCharacter(uint8_t c) {
    if (c >= 128)
        return true;
    if (c <= 32)
        return false;
    return std::strchr("\"*+,/:;<=>?[\\]|.", c) == nullptr;
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// DOS wildcard match of one name part: "?" is any one character, "*" the rest.
bool matchPart(std::string_view pattern, std::string_view part) {
    size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*')
            return true;
        if (i >= part.size()) {
            if (pattern[i] != '?')
                return false;
            continue;
        }
        if (pattern[i] != '?' && pattern[i] != part[i])
            return false;
    }
    return i >= part.size();
}

std::pair<std::string_view, std::string_view> splitName(std::string_view name) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

std::string upperAsciiText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = upperAscii(c);
    return upper;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    }
    return true;
}

int checkDosName(std::string_view name) {
    auto [base, extension] = splitName(name);
    if (base.empty() || base.size() > 8 || extension.size() > 3)
        return kErrorPathNotFound;
    for (char c : base) {
        if (!validNameCharacter(static_cast<uint8_t>(c)))
            return kErrorPathNotFound;
    }
    for (char c : extension) {
        if (!validNameCharacter(static_cast<uint8_t>(c)))
            return kErrorPathNotFound;
    }
    return 0;
}

bool isDosDeviceName(std::string_view name) {
    const std::string base = upperAsciiText(splitName(name).first);
    for (std::string_view device : {"CON", "NUL", "PRN", "AUX", "CLOCK$"}) {
        if (base == device)
            return true;
    }
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

std::optional<std::filesystem::path> findEntry(const Machine& machine, std::string_view name) {
    const std::string wanted = cp437ToUtf8(name);
    std::optional<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(machine.currentDirectory, error)) {
        const std::string entryName = os::utf8FromPath(entry.path().filename());
        if (entryName == wanted)
            return entry.path();
        if (!found && equalIgnoringAsciiCase(entryName, wanted))
            found = entry.path();
    }
    return found;
}

std::filesystem::path resolveForWriting(const Machine& machine, std::string_view name) {
    if (auto existing = findEntry(machine, name))
        return *existing;
    return machine.currentDirectory / os::pathFromUtf8(cp437ToUtf8(name));
}

std::vector<std::string> findFiles(const Machine& machine, std::string_view pattern) {
    const std::string upperPattern = upperAsciiText(pattern);
    auto [patternBase, patternExtension] = splitName(upperPattern);
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(machine.currentDirectory, error)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string diskName = os::utf8FromPath(entry.path().filename());
        const std::string name = utf8ToCp437(diskName);
        if (cp437ToUtf8(name) != diskName)
            continue;  // not representable under DOS
        if (checkDosName(name) != 0)
            continue;
        const std::string upper = upperAsciiText(name);
        auto [base, extension] = splitName(upper);
        if (matchPart(patternBase, base) && matchPart(patternExtension, extension)) {
            names.push_back(upper);
        }
    }
    return names;
}

int deleteFile(Machine& machine, std::string_view name) {
    if (int invalid = checkDosName(name))
        return invalid;
    auto entry = findEntry(machine, name);
    if (!entry)
        return kErrorFileNotFound;
    return os::removeFile(*entry);
}

}  // namespace qx
