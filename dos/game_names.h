#pragma once

#include <string_view>

namespace qx {

// The one rule for the names of level files, for the editor, its chooser, --open and
// qxlevel alike. The game runs under DOS, which reads a name as bytes of code page 437,
// while today's file systems hold names in UTF-8: a letter beyond ASCII ("château") reaches
// the game as other bytes, or in an emulator not at all. So a level the game can take is
// named with 1 to 8 ASCII characters DOS allows in a name (letters, digits and a few
// signs, no blanks), then ".qx", in any case, and is no device's name (CON, NUL, ...).
enum class GameNameFault {
    None,
    NotQx,        // not named .qx
    TooLong,      // more than 8 characters before the extension
    BeyondAscii,  // a letter beyond ASCII
    NotForDos,    // a blank or a sign DOS refuses, or nothing before the extension
    Device,       // the name of a DOS device
};

// What keeps the game from taking a level file of this name (UTF-8, without a folder).
GameNameFault gameNameFault(std::string_view utf8FileName);

// True when the text is all ASCII, as every name the game takes is.
bool isAsciiText(std::string_view text);

// The chooser's short mark of the fault (at most 16 characters, capitals), and its advice
// in full ("NAME TOO LONG FOR THE GAME: RENAME IT TO 8 LETTERS OR DIGITS").
std::string_view gameNameMark(GameNameFault fault);
std::string_view gameNameAdvice(GameNameFault fault);

// The same advice for a person at a terminal or in a message box, in lower case.
std::string_view gameNameReason(GameNameFault fault);

}  // namespace qx
