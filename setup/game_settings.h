#pragma once

#include <array>
#include <cstdint>

namespace qx {

// The game's start values, options and weapon costs, as the setup file holds them.
struct GameSettings {
    int16_t lives = 0;
    int16_t length = 0;
    int32_t points = 0;
    int16_t speed = 0;
    int16_t plotsToTake = 0;
    int16_t incLengthBy = 0;
    int16_t incPointsBy = 0;
    int16_t maxRemoteBombs = 0;
    int16_t collision = 0;  // 1 is ON; anything else is OFF
    int16_t pointsToOpponent = 0;
    int16_t mineCost = 0;
    int16_t remoteBombCost = 0;
    int16_t wallCost = 0;
    friend bool operator==(const GameSettings&, const GameSettings&) = default;
};

// One player's control keys, each the character exactly as the keyboard delivered it.
struct PlayerKeys {
    uint8_t left = 0;
    uint8_t right = 0;
    uint8_t up = 0;
    uint8_t down = 0;
    uint8_t mine = 0;
    uint8_t rbomb = 0;
    uint8_t wall = 0;
    uint8_t launch = 0;
    friend bool operator==(const PlayerKeys&, const PlayerKeys&) = default;
};

// The order in which the keys are asked for and stand in a player key file.
inline constexpr std::array<uint8_t PlayerKeys::*, 8> kPlayerKeyOrder = {
    &PlayerKeys::up,   &PlayerKeys::down,  &PlayerKeys::left, &PlayerKeys::right,
    &PlayerKeys::mine, &PlayerKeys::rbomb, &PlayerKeys::wall, &PlayerKeys::launch,
};

inline constexpr int kPlayerCount = 2;

// Everything the setup screen edits in memory and writes on "EXIT AND SAVE". Player n
// (1 or 2) is index n - 1.
struct SetupRecords {
    GameSettings settings;
    std::array<PlayerKeys, kPlayerCount> playerKeys{};
    // 1 once that player's capture screen has opened in this run: only then is the
    // player's key file written.
    std::array<uint8_t, kPlayerCount> keysCaptured{};
};

}  // namespace qx
