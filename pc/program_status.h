#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qx {

// A player's start position as the editor knows it: where it is and which way the player
// faces (the level file's letter n, s, e or w).
struct StartPositionMark {
    bool isSet = false;
    int16_t x = 0;
    int16_t y = 0;
    char direction = 0;

    friend bool operator==(const StartPositionMark&, const StartPositionMark&) = default;
};

// What a program tells its host about itself, for the host to show around the PC's screen:
// the window's or terminal's title, and the editor's guides over the picture. It is a
// description, never part of the PC's screen: snapshots and screenshots stay the PC's own.
// Hosts read only this; none reaches into a program's state.
struct ProgramStatus {
    // "qxeditor" or "qxsetup".
    std::string programName;
    // The file the program works on, as it is named in its folder (LEVEL1.QX, setup.qx1);
    // empty before there is one.
    std::string fileName;

    // What the person must know before working, shown in the title: what stops the file
    // from being saved ("setup.qx1 cannot be saved here: is read-only"); empty when nothing.
    std::string warning;

    // The editor's fields, meaningful while isEditing: the level's screen is up and keys
    // edit it.
    bool isEditing = false;
    // The cursor's pixel: the top-left pixel of its cell in Edit mode, any pixel of the
    // play field in start-position mode.
    int16_t cursorX = 0;
    int16_t cursorY = 0;
    bool inStartPositionMode = false;
    // The player whose start position is being placed (1 or 2), 0 in Edit mode.
    uint8_t placingPlayer = 0;
    // The brick kind SPACE places, as its code in the level file (set times 10 plus colour,
    // 0 for black); -1 when none is chosen (after a start position).
    int brickKindCode = -1;
    // The record undo took back with the last key, in words ("brick kind A1"), or empty.
    std::string undone;
    // SPACE was pressed placing a start position: only n, s, e or w goes on.
    bool awaitingDirection = false;
    // The start positions of players 1 and 2 that the level holds now.
    std::array<StartPositionMark, 2> startPositions{};

    friend bool operator==(const ProgramStatus&, const ProgramStatus&) = default;
};

}  // namespace qx
