#include "setup/value_rows.h"

#include <array>

namespace qx {

namespace {

constexpr std::array<ValueRow, 3> kStartValueRows = {{
    {5, "LIVES:", SettingField::Lives, 1, 1, 1, 10, 30, 3},
    {7, "POINTS:", SettingField::Points, 100, 0, 100, 99900, 27, 10},
    {9, "LENGTH:", SettingField::Length, 5, 5, 5, 100, 27, 10},
}};

constexpr std::array<ValueRow, 7> kOptionRows = {{
    {5, "SPEED:", SettingField::Speed, 5, 5, 5, 200, 30, 5},
    {6, "PLOTS TO TAKE:", SettingField::PlotsToTake, 1, 0, 1, 100, 27, 10},
    {7, "INC LENGTH BY:", SettingField::IncLengthBy, 5, 5, 5, 50, 27, 10},
    {8, "INC POINTS BY:", SettingField::IncPointsBy, 50, 50, 50, 10000, 30, 7},
    {9, "MAX REMOTE BOMBS:", SettingField::MaxRemoteBombs, 1, 0, 1, 5, 27, 10},
    {10, "POINTS TO OPPONENT:", SettingField::PointsToOpponent, 100, 0, 100, kPointsToOpponentLimit,
     27, 10},
    {11, "COLLISSION:", SettingField::Collision, 1, 1, 1, 2, 27, 10, ValueDisplay::OnOff},
}};

constexpr std::array<ValueRow, 3> kWeaponCostRows = {{
    {5, "MINE:", SettingField::MineCost, 100, 0, 100, 10000, 30, 8},
    {7, "REMOTE BOMB:", SettingField::RemoteBombCost, 100, 0, 100, 10000, 27, 10},
    {9, "WALL:", SettingField::WallCost, 100, 0, 100, 10000, 27, 10},
}};

// The 16-bit field of a row, for a const or a changeable record.
template <typename Settings>
auto shortField(Settings& s, SettingField field) -> decltype(&s.lives) {
    switch (field) {
        case SettingField::Lives:
            return &s.lives;
        case SettingField::Length:
            return &s.length;
        case SettingField::Speed:
            return &s.speed;
        case SettingField::PlotsToTake:
            return &s.plotsToTake;
        case SettingField::IncLengthBy:
            return &s.incLengthBy;
        case SettingField::IncPointsBy:
            return &s.incPointsBy;
        case SettingField::MaxRemoteBombs:
            return &s.maxRemoteBombs;
        case SettingField::PointsToOpponent:
            return &s.pointsToOpponent;
        case SettingField::Collision:
            return &s.collision;
        case SettingField::MineCost:
            return &s.mineCost;
        case SettingField::RemoteBombCost:
            return &s.remoteBombCost;
        case SettingField::WallCost:
            return &s.wallCost;
        case SettingField::Points:
            break;
    }
    return nullptr;
}

}  // namespace

int32_t settingValue(const GameSettings& settings, SettingField field) {
    if (field == SettingField::Points) {
        return settings.points;
    }
    return *shortField(settings, field);
}

void setSettingValue(GameSettings& settings, SettingField field, int32_t value) {
    if (field == SettingField::Points) {
        settings.points = value;
    } else {
        *shortField(settings, field) = static_cast<int16_t>(value);
    }
}

const ValueScreen& startValuesScreen() {
    static constexpr ValueScreen screen{
        "\xC4\xC4\xC4\xC4\xC4\xC4 START VALUES \xC4\xC4\xC4\xC4\xC4\xC4", kStartValueRows, 2};
    return screen;
}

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

int32_t decreasedValue(const ValueRow& row, int32_t value) {
    const int64_t result = int64_t{value} - row.decreaseStep;
    return result < row.lowerLimit ? row.lowerLimit : static_cast<int32_t>(result);
}

int32_t increasedValue(const ValueRow& row, int32_t value) {
    const int64_t result = int64_t{value} + row.increaseStep;
    return result > row.upperLimit ? row.upperLimit : static_cast<int32_t>(result);
}

}  // namespace qx
