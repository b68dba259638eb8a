/*
 * Turns the names a DOS program uses into entries of the machine's current directory on a disk
 * that may tell upper from lower case. Program names are code page 437 and disk names are handled
 * as UTF-8, so each search converts before it compares. checkDosName keeps folder parts out and
 * has to come before a name is joined to the directory; searchEntry then does the finding for
 * findEntry, resolveForWriting and deleteFile.
 */
#include "dos/dos_names.h"

#include <cstring>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/os/os_files.h"
#include "pc/cp437.h"
#include "pc/machine.h"

namespace qx {
namespace {

// Bytes from 128 up are letters and signs of the code page and are allowed; the space and control
// characters are not. The dot is refused because splitName has already taken out the one that is
// permitted.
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
        // Whatever follows a "*" in the pattern is ignored.
        if (pattern[i] == '*')
            return true;
        // A "?" past the end of the part still matches: "LEV?" fits "LEV" and "LEV1", but not
        // "LEV12", which has a character left over.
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

// Splits at the first dot, so "A.B.C" has the extension "B.C", which checkDosName refuses for its
// dot. The results are views into name and must not outlive it.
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
    // The empty base also rules out "." and "..", which would name folders.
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
    // Only the part before the first dot counts, so "con.qx" is a device as well.
    const std::string base = upperAsciiText(splitName(name).first);
    for (std::string_view device : {"CON", "NUL", "PRN", "AUX", "CLOCK$"}) {
        if (base == device)
            return true;
    }
    // The length is tested before base[3] is read. "COM0" and "COM10" are not devices.
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

EntrySearch searchEntry(const Machine& machine, std::string_view name) {
    const std::string wanted = cp437ToUtf8(name);
    EntrySearch search;
    std::error_code error;
    std::filesystem::directory_iterator entries(machine.currentDirectory, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string entryName = os::utf8FromPath(entries->path().filename());
        // An exact spelling ends the search at once. Otherwise the first match that ignores case
        // is remembered while the listing goes on, since an exact one may still follow.
        if (entryName == wanted) {
            search.entry = entries->path();
            return search;
        }
        if (!search.entry && equalIgnoringAsciiCase(entryName, wanted))
            search.entry = entries->path();
    }
    if (!error)
        return search;
    // Listing failed (a folder that may be entered but not read): the names are asked for
    // one by one, as the program spells them, then as DOS and as Unix would.
    search.entry.reset();
    std::string lower = wanted;
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    // For "Castle.qx" this tries "Castle.qx", "CASTLE.QX" and "castle.qx", in that order.
    for (const std::string& spelling : {wanted, upperAsciiText(wanted), lower}) {
        const std::filesystem::path path = machine.currentDirectory / os::pathFromUtf8(spelling);
        std::error_code missing;
        // The link itself is asked about, not its target, so a link that leads nowhere still
        // counts as an entry, as it does in a listing.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, missing))) {
            search.entry = path;
            return search;
        }
    }
    search.folderUnreadable = error.message();
    return search;
}

std::optional<std::filesystem::path> findEntry(const Machine& machine, std::string_view name) {
    return searchEntry(machine, name).entry;
}

// Meant for a search whose entry is empty; it does not look at entry itself.
int missingEntryError(const EntrySearch& search, std::string& reason) {
    if (!search.folderUnreadable) {
        reason.clear();
        return kErrorFileNotFound;
    }
    reason = "the folder cannot be read (" + *search.folderUnreadable +
             "), and the file is not there under the names tried";
    return kErrorAccessDenied;
}

std::string notAFileKind(const std::filesystem::path& entry) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Both answers are needed: own tells whether the entry is a link, target what stands at the
    // link's end.
    const fs::file_status own = fs::symlink_status(entry, error);
    const fs::file_status target = fs::status(entry, error);
    if (fs::is_regular_file(target))
        return {};
    if (fs::is_symlink(own) && !fs::exists(target))
        return "a symbolic link that leads nowhere";
    const std::string link = fs::is_symlink(own) ? "a symbolic link to " : "";
    if (fs::is_directory(target))
        return link + "a folder";
    if (fs::is_fifo(target))
        return link + "a FIFO";
    if (fs::is_socket(target))
        return link + "a socket";
    if (fs::is_block_file(target) || fs::is_character_file(target))
        return link + "a device";
    return link + "no ordinary file";
}

std::filesystem::path resolveForWriting(const Machine& machine, std::string_view name) {
    // Taking the existing spelling makes a save of CASTLE.QX replace castle.qx instead of adding a
    // second file.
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
        // A character the code page lacks does not survive the way there and back, so the two
        // spellings differ.
        if (cp437ToUtf8(name) != diskName)
            continue;  // not representable under DOS
        if (checkDosName(name) != 0)
            continue;
        const std::string upper = upperAsciiText(name);
        auto [base, extension] = splitName(upper);
        // Base and extension are matched apart, so a pattern without a dot, such as "*", fits only
        // names without an extension.
        if (matchPart(patternBase, base) && matchPart(patternExtension, extension)) {
            // The upper-case name need not be the spelling on disk; searchEntry finds the file
            // from it all the same. Two files that differ only in case give the same name twice.
            names.push_back(upper);
        }
    }
    return names;
}

int deleteFile(Machine& machine, std::string_view name) {
    // Checked first, because searchEntry may join the name to the directory when it cannot be
    // listed.
    if (int invalid = checkDosName(name))
        return invalid;
    const EntrySearch search = searchEntry(machine, name);
    if (!search.entry) {
        std::string reason;
        return missingEntryError(search, reason);
    }
    return os::removeFile(*search.entry);
}

}  // namespace qx
