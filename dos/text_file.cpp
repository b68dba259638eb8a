#include "dos/text_file.h"

#include <algorithm>
#include <string>

#include "dos/dos_names.h"
#include "dos/program_end.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr char kCtrlZ = 26;

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

TextFile::TextFile(Machine& machine) : machine_(machine) {}

TextFile::~TextFile() {
    // Ended without close (halt, run-time error): the operating system keeps what was
    // already handed to it; an unfinished replacement never takes the old file's place.
    if (!tempPath_.empty())
        os::removeQuietly(tempPath_);
}

void TextFile::assign(std::string_view name) {
    name_ = std::string(name);
    assigned_ = true;
}

void TextFile::fail(int errorNumber) {
    if (file_.isOpen())
        os::close(file_, errorNumber);
    if (!tempPath_.empty())
        os::removeQuietly(tempPath_);
    tempPath_.clear();
    state_ = State::Closed;
    runtimeError(machine_, errorNumber, name_);
}

std::filesystem::path TextFile::closeAndFindExisting() {
    if (!assigned_)
        fail(kErrorFileNotAssigned);
    if (state_ != State::Closed)
        close();
    if (int invalid = checkDosName(name_))
        fail(invalid);
    auto entry = findEntry(machine_, name_);
    if (!entry)
        fail(kErrorFileNotFound);
    return *entry;
}

void TextFile::reset() {
    const std::filesystem::path entry = closeAndFindExisting();
    os::FileKind kind{};
    if (int error = os::openForReading(entry, file_, kind))
        fail(error);
    if (kind != os::FileKind::Regular)
        fail(kErrorAccessDenied);

    // One byte past the limit tells whether the file holds more.
    text_.clear();
    char buffer[4096];
    while (text_.size() <= kTextFileReadLimit) {
        size_t got = 0;
        size_t wanted = std::min(sizeof buffer, kTextFileReadLimit + 1 - text_.size());
        if (os::read(file_, buffer, wanted, got))
            fail(kErrorDiskRead);
        if (got == 0)
            break;
        text_.append(buffer, got);
    }
    os::close(file_, kErrorDiskRead);
    cut_ = text_.size() > kTextFileReadLimit;
    if (cut_)
        text_.resize(kTextFileReadLimit);
    // A Ctrl-Z ends the readable text.
    if (size_t end = text_.find(kCtrlZ); end != std::string::npos) {
        text_.resize(end);
        cut_ = false;
    }
    position_ = 0;
    state_ = State::Reading;
}

void TextFile::rewrite(CreateMode mode, bool writeThrough) {
    if (!assigned_)
        fail(kErrorFileNotAssigned);
    if (state_ != State::Closed)
        close();
    if (int invalid = checkDosName(name_))
        fail(invalid);
    if (isDosDeviceName(name_))
        fail(kErrorAccessDenied);
    mode_ = mode;
    writeThrough_ = writeThrough;
    pending_.clear();

    auto existing = findEntry(machine_, name_);
    if (mode == CreateMode::Exclusive) {
        if (existing)
            fail(kErrorFileExists);
        finalPath_ = resolveForWriting(machine_, name_);
        if (int error = os::createExclusive(finalPath_, file_))
            fail(error);
    } else {
        finalPath_ = resolveForWriting(machine_, name_);
        if (int error =
                os::createReplacement(machine_.currentDirectory, existing, file_, tempPath_))
            fail(error);
    }
    state_ = State::Writing;
}

int64_t TextFile::append(bool writeThrough) {
    const std::filesystem::path entry = closeAndFindExisting();
    int64_t length = 0;
    if (int error = os::openForAppending(entry, file_, length))
        fail(error);
    // Written in place, as a file created new is: nothing replaces it at close.
    mode_ = CreateMode::Exclusive;
    writeThrough_ = writeThrough;
    pending_.clear();
    finalPath_ = entry;
    state_ = State::Writing;
    return length;
}

void TextFile::truncate(int64_t length) {
    if (state_ != State::Writing)
        fail(kErrorFileNotOpenForOutput);
    flushToOs();
    if (int error = os::truncate(file_, length, kErrorDiskWrite))
        fail(error);
    if (int error = os::flushToDisk(file_, kErrorDiskWrite))
        fail(error);
}

void TextFile::flushToOs() {
    if (int error = os::writeAll(file_, pending_, kErrorDiskWrite))
        fail(error);
    pending_.clear();
}

void TextFile::close() {
    if (state_ == State::Closed)
        fail(kErrorFileNotOpen);
    if (state_ == State::Writing) {
        flushToOs();
        if (mode_ == CreateMode::Replace) {
            if (int error = os::flushToDisk(file_, kErrorDiskWrite))
                fail(error);
        }
        if (int error = os::close(file_, kErrorDiskWrite))
            fail(error);
        // A file written in place has no temporary file to move.
        if (mode_ == CreateMode::Replace && !tempPath_.empty()) {
            if (int error = os::replaceWith(tempPath_, finalPath_, machine_.currentDirectory))
                fail(error);
            tempPath_.clear();
        }
    }
    text_.clear();
    position_ = 0;
    state_ = State::Closed;
}

void TextFile::writeText(std::string_view text) {
    if (state_ != State::Writing)
        fail(kErrorFileNotOpenForOutput);
    pending_ += text;
}

void TextFile::writeChar(uint8_t character) {
    if (state_ != State::Writing)
        fail(kErrorFileNotOpenForOutput);
    pending_ += static_cast<char>(character);
}

void TextFile::writeInt(int32_t value) {
    writeText(std::to_string(value));
}

void TextFile::writeLineEnd() {
    writeText("\r\n");
    if (writeThrough_)
        flushToOs();
}

void TextFile::flush() {
    if (state_ != State::Writing)
        fail(kErrorFileNotOpenForOutput);
    if (!pending_.empty())
        flushToOs();
}

int32_t TextFile::readInt() {
    if (state_ != State::Reading)
        fail(kErrorFileNotOpenForInput);
    while (position_ < text_.size() && isSeparator(text_[position_]))
        ++position_;
    if (position_ >= text_.size()) {
        if (cut_)
            failReadingPastTheLimit();
        return 0;
    }
    size_t start = position_;
    while (position_ < text_.size() && !isSeparator(text_[position_]))
        ++position_;
    if (position_ >= text_.size() && cut_)
        failReadingPastTheLimit();
    std::string_view word(text_.data() + start, position_ - start);

    bool negative = false;
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    int64_t value = 0;
    if (word.empty())
        fail(kErrorInvalidNumericFormat);
    for (char c : word) {
        if (c < '0' || c > '9')
            fail(kErrorInvalidNumericFormat);
        value = value * 10 + (c - '0');
        if (value > int64_t{2147483648})
            fail(kErrorInvalidNumericFormat);
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        fail(kErrorInvalidNumericFormat);
    return static_cast<int32_t>(value);
}

void TextFile::failReadingPastTheLimit() {
    text_.clear();
    state_ = State::Closed;
    runtimeError(machine_, kErrorDiskRead);
}

void TextFile::skipLine() {
    if (state_ != State::Reading)
        fail(kErrorFileNotOpenForInput);
    while (position_ < text_.size() && text_[position_] != '\r')
        ++position_;
    if (position_ < text_.size())
        ++position_;
    if (position_ < text_.size() && text_[position_] == '\n')
        ++position_;
}

}  // namespace qx
