/*
 * Turns the settings record into file text and back, and saves it. Both directions pass through
 * one array of 13 line values, so the two functions that map it to the record must change
 * together, or values land in the wrong fields on the next read. Saving first builds every file's
 * bytes in memory, then hands the whole set over at once.
 */
#include "setup/settings_files.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/file_set.h"
#include "dos/program_end.h"
#include "dos/text_file.h"
#include "dos/unsaved_files.h"
#include "setup/sample_setup_file.h"

namespace qx {

namespace {

using SetupFileLines = std::array<int32_t, kSetupFileLineCount>;

// The setup file's line order, which is not the record's: points stands before length,
// and pointsToOpponent before collision.
SetupFileLines toSetupFileLines(const GameSettings& s) {
    return {s.lives,       s.points,         s.length,
            s.speed,       s.plotsToTake,    s.incLengthBy,
            s.incPointsBy, s.maxRemoteBombs, s.pointsToOpponent,
            s.collision,   s.mineCost,       s.remoteBombCost,
            s.wallCost};
}

// A 16-bit field keeps the low 16 bits of the number read, as a signed value.
int16_t low16(int32_t value) {
    // Nothing is rejected here: 40000 becomes -25536 and 65536 becomes 0.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

GameSettings fromSetupFileLines(const SetupFileLines& line) {
    GameSettings s;
    s.lives = low16(line[0]);
    // The one 32-bit field, so the number is kept whole.
    s.points = line[1];
    s.length = low16(line[2]);
    s.speed = low16(line[3]);
    s.plotsToTake = low16(line[4]);
    s.incLengthBy = low16(line[5]);
    s.incPointsBy = low16(line[6]);
    s.maxRemoteBombs = low16(line[7]);
    s.pointsToOpponent = low16(line[8]);
    s.collision = low16(line[9]);
    s.mineCost = low16(line[10]);
    s.remoteBombCost = low16(line[11]);
    s.wallCost = low16(line[12]);
    return s;
}

}  // namespace

const char* playerKeyFileName(int player) {
    return player == 1 ? "p1keys.qx1" : "p2keys.qx1";
}

void readSetupFile(Machine& machine, GameSettings& settings) {
    TextFile file(machine);
    file.assign(kSetupFileName);
    file.reset();
    SetupFileLines lines{};
    for (int32_t& value : lines) {
        value = file.readInt();
        file.skipLine();
    }
    file.close();
    // Assigned only after the whole loop, so a read that ends in an error leaves the caller's
    // record as it was.
    settings = fromSetupFileLines(lines);
}

std::string setupFileBytes(const GameSettings& settings) {
    std::string bytes;
    for (int32_t value : toSetupFileLines(settings)) {
        bytes += std::to_string(value);
        bytes += "\r\n";
    }
    return bytes;
}

std::string playerKeyFileBytes(const PlayerKeys& keys) {
    std::string bytes;
    for (uint8_t PlayerKeys::*key : kPlayerKeyOrder) {
        bytes += static_cast<char>(keys.*key);
        bytes += "\r\n";
    }
    return bytes;
}

std::vector<NamedBytes> settingsFileSet(const SetupRecords& records) {
    std::vector<NamedBytes> files = {{kSetupFileName, setupFileBytes(records.settings)}};
    for (int player = 1; player <= kPlayerCount; ++player) {
        // A player not captured still has the zero defaults, since startup reads no key file;
        // writing those would replace the keys already on disk.
        if (records.keysCaptured[player - 1] == 1)
            files.push_back(
                {playerKeyFileName(player), playerKeyFileBytes(records.playerKeys[player - 1])});
    }
    return files;
}

void writeSampleSetupFile(Machine& machine) {
    TextFile file(machine);
    file.assign(kSetupFileName);
    file.rewrite(CreateMode::Exclusive);
    file.writeText(sampleSetupFile());
    file.close();
}

void saveSettings(Machine& machine, const SetupRecords& records) {
    const std::vector<NamedBytes> files = settingsFileSet(records);
    try {
        saveFileSet(machine, files);
    } catch (const ProgramHalt&) {
        // The run-time error is reported; the session's settings are kept all the same.
        keepUnsavedFiles(machine, "The settings", "setup", files);
        // Passes the halt on so that the program still ends with its error; swallowing it would
        // let the menu return as after a good save and end with exit code 0.
        throw;
    }
}

}  // namespace qx
