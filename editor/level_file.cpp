#include "editor/level_file.h"

#include "dos/dos_names.h"

namespace qx {

LevelFile::LevelFile(Machine& machine) : file_(machine) {}

void LevelFile::create(std::string_view name) {
    file_.assign(name);
    file_.rewrite(CreateMode::Exclusive);
}

void LevelFile::writeBrickCode(BrickKind kind) {
    file_.writeChar('#');
    file_.writeInt(kind.code());
    file_.writeLineEnd();
    file_.flush();
}

void LevelFile::writeStartMarkerHead(int player) {
    file_.writeChar('$');
    file_.writeInt(player);
    file_.writeLineEnd();
    file_.flush();
}

void LevelFile::writeBrickPosition(int16_t x, int16_t y) {
    writeNumberLine(x);
    writeNumberLine(y);
    file_.flush();
}

void LevelFile::writeStartPosition(int16_t x, int16_t y, uint8_t direction) {
    writeNumberLine(x);
    writeNumberLine(y);
    file_.writeChar(direction);
    file_.writeLineEnd();
    file_.flush();
}

void LevelFile::close() {
    file_.close();
}

void LevelFile::writeNumberLine(int32_t value) {
    file_.writeInt(value);
    file_.writeLineEnd();
}

void deleteLevelFile(Machine& machine, std::string_view name) {
    (void)deleteFile(machine, name);
}

}  // namespace qx
