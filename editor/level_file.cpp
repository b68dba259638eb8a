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
}

void LevelFile::startReplay() {
    replaying_ = true;
    replayed_.clear();
}

int64_t LevelFile::append(std::string_view name) {
    file_.assign(name);
    const int64_t length = file_.append();
    replaying_ = false;
    return length;
}

void LevelFile::writeBrickCode(BrickKind kind) {
    writeLine("#" + std::to_string(kind.code()));
    endRecord();
}

void LevelFile::writeStartMarkerHead(int player) {
    writeLine("$" + std::to_string(player));
    endRecord();
}

void LevelFile::writeBrickPosition(int16_t x, int16_t y) {
    writeLine(std::to_string(x));
    writeLine(std::to_string(y));
    endRecord();
}

void LevelFile::writeStartPosition(int16_t x, int16_t y, uint8_t direction) {
    writeLine(std::to_string(x));
    writeLine(std::to_string(y));
    writeLine(std::string(1, static_cast<char>(direction)));
    endRecord();
}

void LevelFile::cutBackAndClose(int64_t length) {
    file_.truncate(length);
    file_.close();
}

void LevelFile::close() {
    file_.close();
}

void LevelFile::writeLine(std::string_view text) {
    if (replaying_) {
        replayed_ += text;
        replayed_ += "\r\n";
        return;
    }
    file_.writeText(text);
    file_.writeLineEnd();
}

void LevelFile::endRecord() {
    if (!replaying_)
        file_.flush();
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
