#include "editor/level_file.h"

#include <algorithm>
#include <string>

#include "dos/byte_file.h"
#include "dos/dos_names.h"
#include "editor/level_reader.h"

namespace qx {

LevelFile::LevelFile(Machine& machine) : file_(machine) {}

void LevelFile::create(std::string_view name) {
    file_.assign(name);
    file_.rewrite(CreateMode::Exclusive);
    text_.clear();
    recordStarts_.clear();
    takenBack_.clear();
}

void LevelFile::startReplay() {
    replaying_ = true;
    replayed_.clear();
    replayedStarts_.clear();
}

int64_t LevelFile::append(std::string_view name, std::string_view bytes) {
    file_.assign(name);
    const int64_t length = file_.append();
    replaying_ = false;
    originalKnown_ = true;
    const bool replayWroteThem =
        (bytes.empty() || bytes == replayed_) && static_cast<int64_t>(replayed_.size()) == length;
    if (replayWroteThem) {
        text_ = replayed_;
        recordStarts_ = replayedStarts_;
    } else {
        // Offsets must be the file's: bytes not known stand in as blanks.
        originalKnown_ = static_cast<int64_t>(bytes.size()) == length;
        text_ = originalKnown_
                    ? std::string(bytes)
                    : std::string(static_cast<size_t>(std::max<int64_t>(length, 0)), ' ');
        recordStarts_ = {0};
    }
    original_ = text_;
    originalLength_ = length;
    takenBack_.clear();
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

void LevelFile::takeBackLastRecord() {
    if (!canTakeBack())
        return;
    const size_t start = recordStarts_.back();
    std::string record = text_.substr(start);
    cutBackTo(start);
    takenBack_.push_back(std::move(record));
}

void LevelFile::writeAgain() {
    if (!canWriteAgain())
        return;
    std::string record = std::move(takenBack_.back());
    takenBack_.pop_back();
    writeRecord(record, /*isNew=*/false);
}

void LevelFile::restoreAndClose() {
    if (!originalKnown_) {
        // The old bytes are not known: nothing before them was taken back, so cutting off
        // what this run added is enough.
        file_.truncate(originalLength_);
        file_.close();
        return;
    }
    const std::string_view bytes = original_;
    size_t same = 0;
    while (same < text_.size() && same < bytes.size() && text_[same] == bytes[same])
        ++same;
    if (same < text_.size())
        cutBackTo(same);
    if (same < bytes.size()) {
        file_.writeText(bytes.substr(same));
        file_.flush();
    }
    file_.close();
}

void LevelFile::close() {
    file_.close();
}

void LevelFile::writeRecord(const std::string& record, bool isNew) {
    if (replaying_) {
        replayedStarts_.push_back(replayed_.size());
        replayed_ += record;
        return;
    }
    file_.writeText(record);
    file_.flush();
    recordStarts_.push_back(text_.size());
    text_ += record;
    if (isNew)
        takenBack_.clear();
}

void LevelFile::cutBackTo(size_t length) {
    file_.truncate(static_cast<int64_t>(length));
    text_.resize(std::min(length, text_.size()));
    while (!recordStarts_.empty() && recordStarts_.back() >= text_.size())
        recordStarts_.pop_back();
}

void deleteLevelFile(Machine& machine, std::string_view name) {
    (void)deleteFile(machine, name);
}

std::vector<uint8_t> readLevelFileBytes(Machine& machine, std::string_view name) {
    ByteFile file(machine);
    file.open(name);
    const auto wanted = static_cast<uint64_t>(std::max<int64_t>(file.size(), 0));
    std::vector<uint8_t> bytes(std::min<uint64_t>(wanted, kMaxLevelFileSize + 1));
    bytes.resize(file.read(bytes.data(), bytes.size()));
    file.close();
    return bytes;
}

}  // namespace qx
