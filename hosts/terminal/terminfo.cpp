/*
 * Looks up how many colours a terminal type supports and whether it takes direct RGB colour.
 * readTerminfoColors turns the type's name into candidate paths, reads the first file it can and
 * hands the bytes to parseTerminfoColors. The parser walks the entry strictly front to back
 * through one EntryReader, so each section has to be consumed or skipped in order even when its
 * contents are not wanted. Damage in the standard part discards everything, while damage in the
 * extended part keeps the colour count already found.
 */
#include "hosts/terminal/terminfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/os/os_files.h"
#include "dos/os/os_read.h"

namespace qx {
namespace {

constexpr int kLegacyMagic = 0432;  // 16-bit numbers
constexpr int kWideMagic = 01036;   // 32-bit numbers
constexpr int kColorsIndex = 13;    // "colors" among the standard numbers

// Little-endian reader over a compiled entry that refuses to run past its end.
class EntryReader {
  public:
    // Only a view is kept, so the bytes must outlive the reader and every view that take()
    // returns.
    explicit EntryReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<int> short16() {
        if (position_ + 2 > bytes_.size())
            return std::nullopt;
        int value = static_cast<uint8_t>(bytes_[position_]) |
                    (static_cast<uint8_t>(bytes_[position_ + 1]) << 8);
        position_ += 2;
        // Values are signed 16-bit: 0xFFFF becomes -1, which the callers treat as absent or
        // malformed.
        return value >= 0x8000 ? value - 0x10000 : value;
    }
    std::optional<int> number(bool wide) {
        if (!wide)
            return short16();
        if (position_ + 4 > bytes_.size())
            return std::nullopt;
        uint32_t value = 0;
        // Goes from the highest byte down, so the bytes 00 01 00 00 give 256.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<uint8_t>(bytes_[position_ + i]);
        position_ += 4;
        return static_cast<int>(value);
    }
    // On failure the position stays where it was; on success the result points into the entry and
    // nothing is copied.
    std::optional<std::string_view> take(size_t count) {
        if (position_ + count > bytes_.size())
            return std::nullopt;
        std::string_view part = bytes_.substr(position_, count);
        position_ += count;
        return part;
    }
    bool skip(size_t count) { return take(count).has_value(); }
    // Numbers start at an even offset. With a 12-byte header and 57 bytes of names and flags the
    // position is 69, so one padding byte is passed to reach 70.
    void alignToEven() {
        if (position_ % 2 != 0 && position_ < bytes_.size())
            ++position_;
    }
    bool atEnd() const { return position_ >= bytes_.size(); }

  private:
    std::string_view bytes_;
    size_t position_ = 0;
};

// The NUL-terminated strings of a string table, in order.
std::vector<std::string_view> tableStrings(std::string_view table) {
    std::vector<std::string_view> strings;
    size_t start = 0;
    while (start < table.size()) {
        size_t end = table.find('\0', start);
        if (end == std::string_view::npos)
            end = table.size();
        strings.push_back(table.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

// A compiled entry is a few kilobytes; anything past this is no entry.
constexpr size_t kMaxEntrySize = size_t{1} << 20;

// An ordinary file of at most kMaxEntrySize bytes, through the one read path: a FIFO or
// device does not hold the program up.
std::optional<std::string> readFile(const std::string& path) {
    std::string bytes;
    // A true result from the read means failure, hence the inverted look of this test.
    if (os::readWholeFile(os::pathFromUtf8(path), kMaxEntrySize, bytes))
        return std::nullopt;
    return bytes;
}

// An unset variable comes back as an empty string, so callers treat unset and empty alike.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

TerminfoColors parseTerminfoColors(std::string_view entry) {
    TerminfoColors result;
    EntryReader reader(entry);
    std::optional<int> magic = reader.short16();
    if (!magic || (*magic != kLegacyMagic && *magic != kWideMagic))
        return {};
    bool wide = *magic == kWideMagic;
    int header[5];
    for (int& field : header) {
        std::optional<int> value = reader.short16();
        // These are sizes and counts; a negative one would turn into a huge size_t in the skips
        // below.
        if (!value || *value < 0)
            return {};
        field = *value;
    }
    auto [namesSize, boolCount, numberCount, stringCount, tableSize] = header;
    if (!reader.skip(static_cast<size_t>(namesSize) + boolCount))
        return {};
    reader.alignToEven();
    // Every number is read, not just the wanted one, because the reader must end up at the string
    // offsets. A "colors" value of zero or less leaves the default 0.
    for (int i = 0; i < numberCount; ++i) {
        std::optional<int> value = reader.number(wide);
        if (!value)
            return {};
        if (i == kColorsIndex && *value > 0)
            result.colors = *value;
    }
    // Each string has a two-byte offset in both formats; only the numbers widen to four bytes.
    if (!reader.skip(static_cast<size_t>(stringCount) * 2 + tableSize))
        return {};
    reader.alignToEven();
    if (reader.atEnd())
        return result;

    // Extended capabilities: their names are the last strings of their string table, bools
    // first, in the order of their values.
    int extended[5];
    for (int& field : extended) {
        std::optional<int> value = reader.short16();
        if (!value || *value < 0)
            return result;
        field = *value;
    }
    int extBools = extended[0];
    int extNumbers = extended[1];
    int extStrings = extended[2];
    int extTableSize = extended[4];
    std::optional<std::string_view> boolValues = reader.take(static_cast<size_t>(extBools));
    if (!boolValues)
        return result;
    reader.alignToEven();
    if (!reader.skip(static_cast<size_t>(extNumbers) * (wide ? 4 : 2)))
        return result;
    // String values have one offset each, and every capability has another for its name. With 2
    // bools, 1 number and 3 strings that is 6 + 2 + 1 = 9 offsets, or 18 bytes.
    size_t offsetCount = static_cast<size_t>(extStrings) * 2 + extBools + extNumbers;
    if (!reader.skip(offsetCount * 2))
        return result;
    std::optional<std::string_view> table = reader.take(static_cast<size_t>(extTableSize));
    if (!table)
        return result;
    std::vector<std::string_view> strings = tableStrings(*table);
    size_t nameCount = static_cast<size_t>(extBools + extNumbers + extStrings);
    if (strings.size() < nameCount)
        return result;
    // Counting back from the end steps over the string values, however many are present: with 9
    // strings and 6 names, the names start at index 3.
    size_t firstName = strings.size() - nameCount;
    for (int i = 0; i < extBools; ++i) {
        std::string_view name = strings[firstName + i];
        if ((name == "RGB" || name == "Tc") && (*boolValues)[i] == 1)
            result.directColor = true;
    }
    return result;
}

TerminfoColors readTerminfoColors(std::string_view term) {
    // A terminal type names a file in a folder; anything else is no type at all.
    if (term.empty() || term.find('/') != std::string_view::npos || term == "." || term == "..") {
        return {};
    }
    std::vector<std::string> folders;
    // Folders are searched in the order they are added here, so the user's own entries win over
    // the system's.
    if (std::string own = environment("TERMINFO"); !own.empty())
        folders.push_back(own);
    if (std::string home = environment("HOME"); !home.empty())
        folders.push_back(home + "/.terminfo");
    std::string systemFolders = environment("TERMINFO_DIRS");
    std::stringstream list(systemFolders);
    for (std::string folder; std::getline(list, folder, ':');) {
        if (!folder.empty())
            folders.push_back(folder);
    }
    for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        folders.emplace_back(folder);
    }
    std::string name(term);
    char hex[3];
    // Entries are filed under the first character or its hex code, so "xterm" is tried in "x" and
    // then "78". The cast keeps bytes above 0x7F from sign-extending past two digits.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<uint8_t>(name[0]));
    for (const std::string& folder : folders) {
        for (const std::string& letter : {std::string(1, name[0]), std::string(hex)}) {
            if (std::optional<std::string> entry = readFile(folder + "/" + letter + "/" + name)) {
                // The first readable file settles the answer, even if it proves malformed; later
                // folders are not tried.
                return parseTerminfoColors(*entry);
            }
        }
    }
    return {};
}

}  // namespace qx
