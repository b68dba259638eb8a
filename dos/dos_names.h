#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class Machine;

// Text with its ASCII letters in upper case, as DOS spells names; other bytes as they are.
std::string upperAsciiText(std::string_view text);

// True when a and b are the same but for the case of ASCII letters, as DOS compares names.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);

// 0 when name is a valid DOS 8.3 file name without any folder part, else the DOS error
// code that DOS gives for it (3, path not found). Such a name can never reach a path
// outside the current directory.
int checkDosName(std::string_view name);

// True when name is one of the devices DOS has in every folder (CON, NUL, PRN, AUX, COM1 to
// COM9, LPT1 to LPT9, CLOCK$), in any case and with any extension: DOS creates no file of
// such a name.
bool isDosDeviceName(std::string_view name);

// The entry of the current directory whose name equals name case-insensitively (an exact
// spelling wins when several match), or nothing. A folder that can be entered but not
// listed is asked for the name as the program spells it, then in upper and in lower case.
std::optional<std::filesystem::path> findEntry(const Machine& machine, std::string_view name);

// What findEntry finds, and when it finds nothing in a folder that cannot be listed, the
// system's reason: the file may then be there in a spelling that was not tried, so it is
// not missing but unreadable (DOS error 5).
struct EntrySearch {
    std::optional<std::filesystem::path> entry;
    std::optional<std::string> folderUnreadable;
};
EntrySearch searchEntry(const Machine& machine, std::string_view name);

// The failure of a search that found nothing: 2, "not found", or 5 with the reason when the
// folder could not be listed.
int missingEntryError(const EntrySearch& search, std::string& reason);

// What an entry that is no ordinary file is, in a person's words ("a folder", "a FIFO", "a
// socket", "a device", "a symbolic link that leads nowhere"); empty for an ordinary file or a
// link to one.
std::string notAFileKind(const std::filesystem::path& entry);

// Where a file of this name lives: the existing entry of any case, or a new entry spelt
// as the program spells it. The name must have passed checkDosName.
std::filesystem::path resolveForWriting(const Machine& machine, std::string_view name);

// DOS find first / find next with the archive attribute: the upper-case names of the
// ordinary files of the current directory that match pattern ("*.qx"), in directory
// order. Names that are not valid 8.3 names, and hidden entries, are not returned.
std::vector<std::string> findFiles(const Machine& machine, std::string_view pattern);

// Deletes a file of the current directory; returns 0 or the DOS error code.
int deleteFile(Machine& machine, std::string_view name);

}  // namespace qx
