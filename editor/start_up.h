#pragma once

#include <string>
#include <string_view>

namespace qx {

// Exit code of the editor started without a level name.
inline constexpr int kNoLevelNameExitCode = 1;

class Machine;
class Vga;
struct EditorState;

// The name part of a path: the characters after the last "\", "/" or ":", up to the first
// "." after that point, cut to 8 characters. "C:\LEVELS\CASTLE.LEV" gives "CASTLE". The
// forward slash separates too, so no folder part ever reaches the level file's name.
std::string namePart(std::string_view path);

// A copy in which a to z become A to Z; every other character stays as it is.
std::string upperCase(std::string_view text);

// The level file's name for a command-line word: its name part with ".qx", upper-cased.
std::string levelFileNameFor(std::string_view argument);

// Exit code of a level file that cannot be continued because the editor could not have
// written it (the data-error code of sysexits.h).
inline constexpr int kLevelFileProblemExitCode = 65;

// The text-mode start of the editor: title, the command-line check, the check that no level
// file of that name exists, the help screen, a key, and the fade of the text screen. Sets
// state.levelFileName. Refusals leave their message on the screen and end the program
// with kNoLevelNameExitCode when no name was given, and with 80 (DOS's "file exists") when
// the level file is already there.
//
// Continuing a level, the file must exist instead (else exit code 2) and is read and
// checked whole before the help screen, whose FILE line then ends in "(CONTINUED)": a file
// the editor could not have written is refused with its first problem and exit code
// kLevelFileProblemExitCode, before anything is drawn. Sets state.continued.
//
// An existing level file is claimed for this run first (state.editLock): when another
// running editor holds it, the editor refuses at once with kErrorSharingViolation, before
// anything is read or written.
void editorStartUp(Machine& machine, Vga& vga, EditorState& state, bool continuing = false);

// Claims the level file named state.levelFileName for this run when it exists; when another
// running editor holds it, refuses on the text screen (the caller is in text mode) and ends
// the program with kErrorSharingViolation, having written nothing. A caller in graphics
// mode passes its display, which goes back to text mode first.
void claimLevelFile(Machine& machine, EditorState& state, Vga* graphics = nullptr);

}  // namespace qx
