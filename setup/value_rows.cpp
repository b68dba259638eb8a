/*
 * Holds the tables behind the value editors and the arithmetic that steps a value. A row names its
 * setting by a SettingField, which settingValue and setSettingValue turn into a member of
 * GameSettings, so the editor can treat 16-bit and 32-bit settings alike as int32_t. A step reads
 * the value, passes it through decreasedValue or increasedValue and stores the result. The tables
 * and screens are constants with static storage, so the spans and references handed out stay valid
 * for the whole run.
 */
#include "setup/value_rows.h"

#include <array>

namespace qx {

namespace {

// Rows run from the top down at the spacing given as rowStep in the matching ValueScreen; the
// editor takes the first and last entries as the ends of the marker's path. The blank-out range
// must cover the widest value at column 31 yet stay clear of the label and inside the panel, which
// ends at column 37. For POINTS it covers columns 27 to 36, and 99900 needs 31 to 35.
constexpr std::array<ValueRow, 3> kStartValueRows = {{
    {.windowRow = 5,
     .label = "LIVES:",
     .field = SettingField::Lives,
     .decreaseStep = 1,
     .lowerLimit = 1,
     .increaseStep = 1,
     .upperLimit = 10,
     .blankOutColumn = 30,
     .blankOutWidth = 3},
    {.windowRow = 7,
     .label = "POINTS:",
     .field = SettingField::Points,
     .decreaseStep = 100,
     .lowerLimit = 0,
     .increaseStep = 100,
     .upperLimit = 99900,
     .blankOutColumn = 27,
     .blankOutWidth = 10},
    {.windowRow = 9,
     .label = "LENGTH:",
     .field = SettingField::Length,
     .decreaseStep = 5,
     .lowerLimit = 5,
     .increaseStep = 5,
     .upperLimit = 100,
     .blankOutColumn = 27,
     .blankOutWidth = 10},
}};

// COLLISSION steps between 1 and 2 like a number but is shown as a word: LEFT gives 1, ON, and
// RIGHT gives 2, OFF. Rows that name no display are shown as numbers.
constexpr std::array<ValueRow, 7> kOptionRows = {{
    {.windowRow = 5,
     .label = "SPEED:",
     .field = SettingField::Speed,
     .decreaseStep = 5,
     .lowerLimit = 5,
     .increaseStep = 5,
     .upperLimit = 200,
     .blankOutColumn = 30,
     .blankOutWidth = 5},
    {.windowRow = 6,
     .label = "PLOTS TO TAKE:",
     .field = SettingField::PlotsToTake,
     .decreaseStep = 1,
     .lowerLimit = 0,
     .increaseStep = 1,
     .upperLimit = 100,
     .blankOutColumn = 27,
     .blankOutWidth = 10},
    {.windowRow = 7,
     .label = "INC LENGTH BY:",
     .field = SettingField::IncLengthBy,
     .decreaseStep = 5,
     .lowerLimit = 5,
     .increaseStep = 5,
     .upperLimit = 50,
     .blankOutColumn = 27,
     .blankOutWidth = 10},
    {.windowRow = 8,
     .label = "INC POINTS BY:",
     .field = SettingField::IncPointsBy,
     .decreaseStep = 50,
     .lowerLimit = 50,
     .increaseStep = 50,
     .upperLimit = 10000,
     .blankOutColumn = 30,
     .blankOutWidth = 7},
    {.windowRow = 9,
     .label = "MAX REMOTE BOMBS:",
     .field = SettingField::MaxRemoteBombs,
     .decreaseStep = 1,
     .lowerLimit = 0,
     .increaseStep = 1,
     .upperLimit = 5,
     .blankOutColumn = 27,
     .blankOutWidth = 10},
    {.windowRow = 10,
     .label = "POINTS TO OPPONENT:",
     .field = SettingField::PointsToOpponent,
     .decreaseStep = 100,
     .lowerLimit = 0,
     .increaseStep = 100,
     .upperLimit = kPointsToOpponentLimit,
     .blankOutColumn = 27,
     .blankOutWidth = 10},
    {.windowRow = 11,
     .label = "COLLISSION:",
     .field = SettingField::Collision,
     .decreaseStep = 1,
     .lowerLimit = 1,
     .increaseStep = 1,
     .upperLimit = 2,
     .blankOutColumn = 27,
     .blankOutWidth = 10,
     .display = ValueDisplay::OnOff},
}};

// The three costs share step and limits, so they run from 0 to 10000 in hundreds; only the
// blank-out ranges differ.
constexpr std::array<ValueRow, 3> kWeaponCostRows = {{
    {.windowRow = 5,
     .label = "MINE:",
     .field = SettingField::MineCost,
     .decreaseStep = 100,
     .lowerLimit = 0,
     .increaseStep = 100,
     .upperLimit = 10000,
     .blankOutColumn = 30,
     .blankOutWidth = 8},
    {.windowRow = 7,
     .label = "REMOTE BOMB:",
     .field = SettingField::RemoteBombCost,
     .decreaseStep = 100,
     .lowerLimit = 0,
     .increaseStep = 100,
     .upperLimit = 10000,
     .blankOutColumn = 27,
     .blankOutWidth = 10},
    {.windowRow = 9,
     .label = "WALL:",
     .field = SettingField::WallCost,
     .decreaseStep = 100,
     .lowerLimit = 0,
     .increaseStep = 100,
     .upperLimit = 10000,
     .blankOutColumn = 27,
     .blankOutWidth = 10},
}};

// The 16-bit field of each setting, in the order of SettingField; points has 32 bits.
constexpr std::array<int16_t GameSettings::*, 13> kShortFields = {
    &GameSettings::lives,             // Lives
    nullptr,                          // Points
    &GameSettings::length,            // Length
    &GameSettings::speed,             // Speed
    &GameSettings::plotsToTake,       // PlotsToTake
    &GameSettings::incLengthBy,       // IncLengthBy
    &GameSettings::incPointsBy,       // IncPointsBy
    &GameSettings::maxRemoteBombs,    // MaxRemoteBombs
    &GameSettings::pointsToOpponent,  // PointsToOpponent
    &GameSettings::collision,         // Collision
    &GameSettings::mineCost,          // MineCost
    &GameSettings::remoteBombCost,    // RemoteBombCost
    &GameSettings::wallCost,          // WallCost
};

// This checks the number of entries, not their order: a swapped pair would still compile and edit
// the wrong setting. It also relies on WallCost staying the last enumerator.
static_assert(kShortFields.size() == static_cast<size_t>(SettingField::WallCost) + 1);

// Yields a null member pointer for Points, so callers must deal with that field before they use
// the result.
int16_t GameSettings::*shortField(SettingField field) {
    return kShortFields[static_cast<size_t>(field)];
}

}  // namespace

int32_t settingValue(const GameSettings& settings, SettingField field) {
    if (field == SettingField::Points) {
        return settings.points;
    }
    return settings.*shortField(field);
}

void setSettingValue(GameSettings& settings, SettingField field, int32_t value) {
    if (field == SettingField::Points) {
        settings.points = value;
    } else {
        // The cast loses nothing for a stepped value: the upper limits of the 16-bit rows go no
        // higher than 32700, and a step down is held at a lower limit of 0 or more.
        settings.*shortField(field) = static_cast<int16_t>(value);
    }
}

// The marker step of 2 matches rows 5, 7 and 9; a different spacing in the table needs a different
// step here.
const ValueScreen& startValuesScreen() {
    static constexpr ValueScreen screen{
        "\xC4\xC4\xC4\xC4\xC4\xC4 START VALUES \xC4\xC4\xC4\xC4\xC4\xC4", kStartValueRows, 2};
    return screen;
}

// Seven options fill rows 5 to 11 without gaps, hence a marker step of 1.
const ValueScreen& optionsScreen() {
    static constexpr ValueScreen screen{
        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 OPTIONS \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", kOptionRows,
        1};
    return screen;
}

const ValueScreen& weaponCostsScreen() {
    static constexpr ValueScreen screen{"\xC4\xC4\xC4\xC4\xC4 COST OF WEAPONS \xC4\xC4\xC4\xC4\xC4",
                                        kWeaponCostRows, 2};
    return screen;
}

// POINTS at 150 goes to 50, then to 0, since -50 is below the limit. A value of 100250 from the
// file goes to 100150, still above 99900, because the upper limit is not looked at here.
int32_t decreasedValue(const ValueRow& row, int32_t value) {
    const int64_t result = int64_t{value} - row.decreaseStep;
    return result < row.lowerLimit ? row.lowerLimit : static_cast<int32_t>(result);
}

// Points to opponent at 32650 would become 32750 and is held to 32700. A length of -20 goes to
// -15, as the lower limit plays no part on the way up.
int32_t increasedValue(const ValueRow& row, int32_t value) {
    const int64_t result = int64_t{value} + row.increaseStep;
    return result > row.upperLimit ? row.upperLimit : static_cast<int32_t>(result);
}

}  // namespace qx
