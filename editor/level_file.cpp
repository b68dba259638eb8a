#include "editor/level_file.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "dos/byte_file.h"
#include "dos/console.h"
#include "dos/dos_errors.h"
#include "dos/dos_names.h"
#include "dos/program_end.h"
#include "editor/kept_record.h"
#include "editor/level_reader.h"
#include "pc/machine.h"

namespace qx {
namespace {

// The file's first line, "#1" and its line end: the editor writes it itself and undo never
// takes it back.
constexpr int64_t kFirstLineLength = 4;

// The end of the file read to find its last record: the longest record ("295", "170" and a
// direction, 13 bytes) and the line end before it, with room to spare.
constexpr int64_t kTailLength = 32;

}  // namespace

void LevelBytes::add(std::span<const uint8_t> bytes) {
    constexpr uint64_t kPrime = 0x100000001B3;
    for (const uint8_t byte : bytes) {
        hash = (hash ^ byte) * kPrime;
    }
    length += static_cast<int64_t>(bytes.size());
}

LevelFile::LevelFile(Machine& machine) : machine_(machine), file_(machine) {}

LevelFile::~LevelFile() {
    if (!keepOldBytes_)
        oldBytes_.discard();
}

void LevelFile::create(std::string_view name) {
    name_ = std::string(name);
    file_.assign(name);
    file_.rewrite(CreateMode::Exclusive);
    length_ = 0;
    floor_ = 0;
    lowWater_ = 0;
    oldLength_ = 0;
    oldBytes_.discard();
    takenBack_.clear();
    left_ = LevelBytes{};
}

void LevelFile::startReplay() {
    replaying_ = true;
    replayed_.clear();
    replayedBytes_ = LevelBytes{};
}

int64_t LevelFile::append(std::string_view name, const LevelBytes& found, bool replayWroteIt) {
    name_ = std::string(name);
    file_.assign(name);
    const int64_t length = file_.append();
    replaying_ = false;
    length_ = length;
    floor_ = replayWroteIt ? std::min(kFirstLineLength, length) : length;
    lowWater_ = length;
    oldLength_ = length;
    oldBytes_.discard();
    takenBack_.clear();
    left_ = found;
    return length;
}

void LevelFile::writeBrickCode(BrickKind kind) {
    writeRecord("#" + std::to_string(kind.code()) + "\r\n");
}

void LevelFile::writeStartMarkerHead(int player) {
    writeRecord("$" + std::to_string(player) + "\r\n");
}

void LevelFile::writeBrickPosition(int16_t x, int16_t y) {
    writeRecord(std::to_string(x) + "\r\n" + std::to_string(y) + "\r\n");
}

void LevelFile::writeStartPosition(int16_t x, int16_t y, uint8_t direction) {
    writeRecord(std::to_string(x) + "\r\n" + std::to_string(y) + "\r\n" +
                static_cast<char>(direction) + "\r\n");
}

std::string LevelFile::lastRecord() {
    const int64_t count = std::min(length_, kTailLength);
    std::string tail(static_cast<size_t>(count), '\0');
    ByteFile file(machine_);
    file.open(name_);
    file.seek(length_ - count);
    file.readExactly(tail.data(), tail.size());
    file.close();
    if (!tail.ends_with("\r\n")) {
        return {};
    }
    // The last line tells the record's lines: a code or a head is one, a brick's Y ends
    // two, a direction letter ends the three of a start position.
    const size_t lastStart = tail.rfind("\r\n", tail.size() - 3);
    const char first = tail[lastStart == std::string::npos ? 0 : lastStart + 2];
    const int lines = first == '#' || first == '$' ? 1 : first >= '0' && first <= '9' ? 2 : 3;
    size_t start = tail.size() - 2;
    for (int line = 0; line < lines; ++line) {
        const size_t end = start < 2 ? std::string::npos : tail.rfind("\r\n", start - 1);
        if (end == std::string::npos) {
            // The record begins the file, or lies beyond what was read.
            return count == length_ && line == lines - 1 ? tail : std::string{};
        }
        start = end;
    }
    return tail.substr(start + 2);
}

std::string LevelFile::takeBackLastRecord() {
    if (!canTakeBack())
        return {};
    // Checked before its end is read for the record, and for the bytes that stay.
    (void)checkAsLeft(0);
    std::string record = lastRecord();
    const int64_t start = length_ - static_cast<int64_t>(record.size());
    if (record.empty() || start < floor_)
        return {};
    const LevelBytes kept = checkAsLeft(start);
    if (start < lowWater_) {
        // Old bytes of a continued file, cut for the first time: kept for ESC first.
        if (!oldBytes_.active()) {
            const std::optional<std::filesystem::path> entry = findEntry(machine_, name_);
            const os::FileFailure failure = entry
                                                ? oldBytes_.make(*entry, oldLength_)
                                                : os::FileFailure{kErrorFileNotFound, "not found"};
            if (failure) {
                machine_.host.userMessage(name_ +
                                              ": the records it had before cannot be taken "
                                              "back: no copy of them could be kept (" +
                                              failure.reason + ")",
                                          /*isError=*/true);
                return {};
            }
        }
        lowWater_ = start;
    }
    file_.truncate(start);
    length_ = start;
    left_ = kept;
    takenBack_.push_back(std::move(record));
    return takenBack_.back();
}

void LevelFile::writeAgain() {
    if (!canWriteAgain())
        return;
    std::string record = std::move(takenBack_.back());
    takenBack_.pop_back();
    writeRecord(record, /*isNew=*/false);
}

void LevelFile::restoreAndClose() {
    (void)checkAsLeft(lowWater_);
    // What this run wrote goes: cutting needs no room on the disk. The old bytes before
    // lowWater_ were never cut; those undo cut away come back with the kept copy.
    file_.truncate(lowWater_);
    file_.close();
    if (const os::FileFailure failure = oldBytes_.putBack()) {
        keepOldBytes_ = true;
        const std::string where = os::utf8FromPath(oldBytes_.where().filename());
        machine_.host.userMessage(name_ + ": its records from before this run are kept whole in " +
                                      where + " beside it; they could not be put back (" +
                                      failure.reason + ")",
                                  /*isError=*/true);
        runtimeError(machine_, failure.dosError, name_, failure.reason);
    }
}

void LevelFile::deleteAndClose() {
    (void)checkAsLeft(0);
    file_.close();
    // Whether the file could be deleted is not reported: the user left without saving and
    // there is nothing further to do about it.
    (void)deleteFile(machine_, name_);
}

void LevelFile::close() {
    file_.close();
    oldBytes_.discard();
}

LevelBytes LevelFile::checkAsLeft(int64_t cutAt) {
    constexpr size_t kPieceSize = 64 * 1024;
    ByteFile file(machine_);
    file.open(name_);
    std::vector<uint8_t> piece(kPieceSize);
    LevelBytes whole;
    LevelBytes prefix;
    for (;;) {
        const size_t got = file.read(piece.data(), piece.size());
        if (got == 0)
            break;
        const std::span<const uint8_t> bytes(piece.data(), got);
        if (whole.length < cutAt) {
            prefix.add(bytes.first(
                static_cast<size_t>(std::min<int64_t>(cutAt - whole.length, bytes.size()))));
        }
        whole.add(bytes);
        if (whole.length > left_.length)
            break;
    }
    file.close();
    if (whole != left_)
        stopChanged();
    return prefix;
}

void LevelFile::stopChanged() {
    const std::string message = "ERROR: FILE \"" + name_ + "\" WAS CHANGED BY ANOTHER PROGRAM !";
    writeText(machine_, message);
    writeLineEnd(machine_);
    machine_.host.userMessage(message, /*isError=*/true);
    machine_.host.userMessage(name_ +
                                  ": it no longer holds what this editor wrote, so nothing was "
                                  "cut back or deleted; the file is left as it is",
                              /*isError=*/true);
    halt(machine_, kChangedExitCode);
}

void LevelFile::writeRecord(const std::string& record, bool isNew) {
    if (replaying_) {
        replayedBytes_.add(
            std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()));
        if (keepReplayed_) {
            replayed_ += record;
        }
        return;
    }
    // A record goes only after this run's own: never after what another program wrote.
    if (file_.changedElsewhere())
        stopChanged();
    file_.writeText(record);
    try {
        file_.flush();
    } catch (const ProgramHalt&) {
        keepFailedLevelRecord(machine_, name_, record);
        throw;
    }
    left_.add(std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()));
    if (length_ == 0)
        floor_ = static_cast<int64_t>(record.size());
    length_ += static_cast<int64_t>(record.size());
    if (isNew)
        takenBack_.clear();
}

LevelBytes readLevelFile(Machine& machine, std::string_view name, LevelReader& reader) {
    constexpr size_t kPieceSize = 64 * 1024;
    ByteFile file(machine);
    file.open(name);
    std::vector<uint8_t> piece(kPieceSize);
    LevelBytes read;
    while (!reader.stopped()) {
        const size_t got = file.read(piece.data(), piece.size());
        if (got == 0) {
            break;
        }
        const std::span<const uint8_t> bytes(piece.data(), got);
        read.add(bytes);
        reader.read(bytes);
    }
    file.close();
    reader.finish();
    return read;
}

}  // namespace qx
