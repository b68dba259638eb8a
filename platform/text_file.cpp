/*
 * Reads and writes DOS text files under an assigned name. reset loads the whole text into memory,
 * and readInt and skipLine move a position through it; after rewrite, the write calls gather bytes
 * in pending_ until they are flushed, at the latest by close. In Replace mode they go to a
 * temporary file that close renames over the old one. assign must come before reset or rewrite,
 * and errors end the program through fail.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/dos_names.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace qx {
namespace {

constexpr char kCtrlZ = 26;

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Permission bits a newly created file gets: what the user's umask allows.
mode_t newFileMode() {
    // umask gives the old mask only when a new one is set, so it is set to 0 and put back at once.
    // A mask of 022 gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// DOS has one "read-only" attribute: a file nobody may write.
bool readOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

}  // namespace

TextFile::TextFile(Machine& machine) : machine_(machine) {}

TextFile::~TextFile() {
    // Ended without close (halt, run-time error): the operating system keeps what was
    // already handed to it; an unfinished replacement never takes the old file's place.
    if (fd_ >= 0)
        ::close(fd_);
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
}

void TextFile::assign(std::string_view name) {
    name_ = std::string(name);
    assigned_ = true;
}

// Cleans up before raising the error, because runtimeError does not return. The cleared fd_ and
// tempPath_ keep the destructor from closing or unlinking a second time.
void TextFile::fail(int errorNumber) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
    tempPath_.clear();
    state_ = State::Closed;
    runtimeError(machine_, errorNumber);
}

void TextFile::reset() {
    if (!assigned_)
        fail(kErrorFileNotAssigned);
    // Reopening a file that is being written saves its pending text first, as close does.
    if (state_ != State::Closed)
        close();
    if (int invalid = checkDosName(name_))
        fail(invalid);
    auto entry = findEntry(machine_, name_);
    if (!entry)
        fail(kErrorFileNotFound);
    fd_ = ::open(entry->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        fail(dosErrorFromErrno(errno, kErrorAccessDenied));
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || S_ISDIR(status.st_mode))
        fail(kErrorAccessDenied);

    text_.clear();
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(kErrorDiskRead);
        }
        if (got == 0)
            break;
        text_.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd_);
    fd_ = -1;
    // A Ctrl-Z ends the readable text.
    if (size_t end = text_.find(kCtrlZ); end != std::string::npos)
        text_.resize(end);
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
    mode_ = mode;
    writeThrough_ = writeThrough;
    pending_.clear();

    auto existing = findEntry(machine_, name_);
    if (mode == CreateMode::Exclusive) {
        if (existing)
            fail(kErrorFileExists);
        finalPath_ = resolveForWriting(machine_, name_);
        // O_EXCL repeats the existence check inside the open, so a file that appeared after
        // findEntry is not overwritten.
        fd_ = ::open(finalPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0)
            fail(dosErrorFromErrno(errno, kErrorAccessDenied));
    } else {
        // mkstemp creates its file with mode 0600, so the wanted bits are worked out here for
        // fchmod: the old file's own, or the umask's for a new file.
        mode_t permissions = newFileMode();
        if (existing) {
            struct stat status {};
            if (::stat(existing->c_str(), &status) != 0) {
                fail(dosErrorFromErrno(errno, kErrorAccessDenied));
            }
            // A rename needs write access to the folder, not to the file it replaces, so the
            // read-only rule has to be enforced here.
            if (S_ISDIR(status.st_mode) || readOnly(status))
                fail(kErrorAccessDenied);
            permissions = status.st_mode & 07777;
        }
        finalPath_ = resolveForWriting(machine_, name_);
        std::string pattern = (machine_.currentDirectory / ".qxtools-save-XXXXXX").string();
        fd_ = ::mkstemp(pattern.data());
        if (fd_ < 0)
            fail(dosErrorFromErrno(errno, kErrorAccessDenied));
        // mkstemp has filled in the real name by now. It is stored only after success, so fail
        // unlinks nothing that was not created.
        tempPath_ = pattern;
        ::fchmod(fd_, permissions);
    }
    state_ = State::Writing;
}

void TextFile::flushToOs() {
    size_t done = 0;
    while (done < pending_.size()) {
        // write may take only part of the text, so the loop goes on from done; a result of 0
        // counts as an error, since repeating it might never end.
        ssize_t wrote = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            fail(dosErrorFromErrno(errno, kErrorDiskWrite));
        }
        if (wrote == 0)
            fail(kErrorDiskWrite);
        done += static_cast<size_t>(wrote);
    }
    pending_.clear();
}

void TextFile::close() {
    if (state_ == State::Closed)
        fail(kErrorFileNotOpen);
    if (state_ == State::Writing) {
        flushToOs();
        if (mode_ == CreateMode::Replace) {
            // The data must reach the disk before the rename, or a crash could leave the final
            // name on an incomplete file.
            if (::fsync(fd_) != 0)
                fail(dosErrorFromErrno(errno, kErrorDiskWrite));
        }
        if (::close(fd_) != 0) {
            // The descriptor is given up even when its close fails, so fail must not close it
            // again.
            fd_ = -1;
            fail(dosErrorFromErrno(errno, kErrorDiskWrite));
        }
        fd_ = -1;
        if (mode_ == CreateMode::Replace) {
            if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
                fail(dosErrorFromErrno(errno, kErrorAccessDenied));
            }
            tempPath_.clear();
            // Make the new name itself durable.
            int directory = ::open(machine_.currentDirectory.c_str(), O_RDONLY | O_DIRECTORY);
            if (directory >= 0) {
                ::fsync(directory);
                ::close(directory);
            }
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
    // A flushed line survives a halt without close in Exclusive mode; in Replace mode it is still
    // only in the temporary file, which the destructor removes.
    if (writeThrough_)
        flushToOs();
}

// Skips separators, line ends included, and reads one word; at the end of the text it gives 0, not
// an error. The separator after the word stays unread: from "-42\r\n7" it takes -42, and skipLine
// then moves on to the 7.
int32_t TextFile::readInt() {
    if (state_ != State::Reading)
        fail(kErrorFileNotOpenForInput);
    while (position_ < text_.size() && isSeparator(text_[position_]))
        ++position_;
    if (position_ >= text_.size())
        return 0;
    size_t start = position_;
    while (position_ < text_.size() && !isSeparator(text_[position_]))
        ++position_;
    std::string_view word(text_.data() + start, position_ - start);

    bool negative = false;
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    int64_t value = 0;
    // A lone sign leaves an empty word, which is no number.
    if (word.empty())
        fail(kErrorInvalidNumericFormat);
    for (char c : word) {
        if (c < '0' || c > '9')
            fail(kErrorInvalidNumericFormat);
        value = value * 10 + (c - '0');
        // The limit is one above INT32_MAX so that -2147483648 gets through; the same digits
        // without the minus are refused below. Testing after each digit also keeps value from
        // overflowing on long words.
        if (value > int64_t{2147483648})
            fail(kErrorInvalidNumericFormat);
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        fail(kErrorInvalidNumericFormat);
    return static_cast<int32_t>(value);
}

void TextFile::skipLine() {
    if (state_ != State::Reading)
        fail(kErrorFileNotOpenForInput);
    // Only a carriage return ends a line, and a line feed right after it is taken along. Without
    // one, the position stops at the end of the text.
    while (position_ < text_.size() && text_[position_] != '\r')
        ++position_;
    if (position_ < text_.size())
        ++position_;
    if (position_ < text_.size() && text_[position_] == '\n')
        ++position_;
}

}  // namespace qx
