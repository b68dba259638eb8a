/*
 * Judges whether the game can open a level file by its name, and words the answer in three forms:
 * a short mark, advice in capitals and a reason in lower-case prose. gameNameFault gives the first
 * fault that applies, so the order of its tests decides which message the user sees. The texts are
 * views of string literals and stay valid for the whole run.
 */
#include "dos/game_names.h"

#include "dos/dos_names.h"

namespace qx {

bool isAsciiText(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 128)
            return false;
    }
    return true;
}

GameNameFault gameNameFault(std::string_view utf8FileName) {
    // The last dot is used here, but checkDosName splits at the first. "A.B.QX" therefore passes
    // as a .QX name and is refused further down as NotForDos, its extension being "B.QX".
    const size_t dot = utf8FileName.rfind('.');
    const std::string extension =
        dot == std::string_view::npos ? "" : upperAsciiText(utf8FileName.substr(dot + 1));
    // A name without a dot ends here too, so dot is a real position in the lines below.
    if (extension != "QX")
        return GameNameFault::NotQx;
    const std::string_view base = utf8FileName.substr(0, dot);
    // This has to come before the length test, which counts bytes: a letter beyond ASCII takes at
    // least two in UTF-8, so a name of 8 letters could be called too long.
    if (!isAsciiText(base))
        return GameNameFault::BeyondAscii;
    if (base.size() > 8)
        return GameNameFault::TooLong;
    // Catches what is left, such as ".QX" with its empty base or "MY MAP.QX" with its space.
    if (checkDosName(utf8FileName) != 0)
        return GameNameFault::NotForDos;
    if (isDosDeviceName(utf8FileName))
        return GameNameFault::Device;
    return GameNameFault::None;
}

std::string_view gameNameMark(GameNameFault fault) {
    // Without a default case, a compiler can warn when a new fault has no text. The return after
    // the switch serves a value that is none of the enumerators.
    switch (fault) {
        case GameNameFault::None:
            return {};
        case GameNameFault::NotQx:
            return "NOT NAMED .QX";
        case GameNameFault::TooLong:
            return "NAME TOO LONG";
        case GameNameFault::BeyondAscii:
            return "NAME NOT A-Z 0-9";
        case GameNameFault::NotForDos:
            return "NAME DOS REFUSES";
        case GameNameFault::Device:
            return "A DEVICE'S NAME";
    }
    return {};
}

std::string_view gameNameAdvice(GameNameFault fault) {
    switch (fault) {
        case GameNameFault::None:
            return {};
        case GameNameFault::NotQx:
            return "NOT NAMED .QX: RENAME IT TO 8 LETTERS OR DIGITS AND .QX";
        case GameNameFault::TooLong:
            return "NAME TOO LONG FOR THE GAME: RENAME IT TO 8 LETTERS OR DIGITS";
        case GameNameFault::BeyondAscii:
            return "THE GAME READS ONLY A-Z AND 0-9: RENAME IT TO 8 LETTERS OR DIGITS";
        case GameNameFault::NotForDos:
            return "DOS CANNOT NAME A FILE SO: RENAME IT TO 8 LETTERS OR DIGITS";
        case GameNameFault::Device:
            return "DOS KEEPS THIS NAME FOR A DEVICE: RENAME IT";
    }
    return {};
}

std::string_view gameNameReason(GameNameFault fault) {
    switch (fault) {
        case GameNameFault::None:
            return {};
        case GameNameFault::NotQx:
            return "a level file's name ends in .qx";
        case GameNameFault::TooLong:
            return "the name is too long for the game: at most 8 letters or digits, then .qx";
        case GameNameFault::BeyondAscii:
            return "the game reads names of the letters A to Z and digits only, no letter "
                   "beyond ASCII: at most 8 of them, then .qx";
        case GameNameFault::NotForDos:
            return "DOS cannot give a file this name: at most 8 letters or digits, then .qx";
        case GameNameFault::Device:
            return "DOS keeps this name for a device";
    }
    return {};
}

}  // namespace qx
