#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "setup/game_settings.h"

namespace qx {

// The settings a value editor row can change.
enum class SettingField {
    Lives,
    Points,
    Length,
    Speed,
    PlotsToTake,
    IncLengthBy,
    IncPointsBy,
    MaxRemoteBombs,
    PointsToOpponent,
    Collision,
    MineCost,
    RemoteBombCost,
    WallCost,
};

int32_t settingValue(const GameSettings& settings, SettingField field);
// The value must fit the field (every value a step produces does).
void setSettingValue(GameSettings& settings, SettingField field, int32_t value);

enum class ValueDisplay { Number, OnOff };

// One row of a value editor screen; positions are menu window coordinates.
struct ValueRow {
    int windowRow;
    std::string_view label;
    SettingField field;
    int32_t decreaseStep;
    int32_t lowerLimit;
    int32_t increaseStep;
    int32_t upperLimit;
    int blankOutColumn;
    int blankOutWidth;
    ValueDisplay display = ValueDisplay::Number;
};

// One value editor screen: its heading, its rows from the top down, and how far the
// marker moves between rows.
struct ValueScreen {
    std::string_view heading;
    std::span<const ValueRow> rows;
    int rowStep;
};

// The highest points-to-opponent value: the largest multiple of the step of 100 that the
// game's signed 16-bit field holds.
inline constexpr int32_t kPointsToOpponentLimit = 32700;

const ValueScreen& startValuesScreen();
const ValueScreen& optionsScreen();
const ValueScreen& weaponCostsScreen();

// LEFT and RIGHT on a row. The new value is computed without overflow and then held to
// the one limit that applies to its direction, so a value read from the file outside its
// limits or off the row's step stays so until a limit is reached.
int32_t decreasedValue(const ValueRow& row, int32_t value);
int32_t increasedValue(const ValueRow& row, int32_t value);

}  // namespace qx
