/*
 * Reads a DOS-named file straight from its descriptor, with the read position kept in the object
 * instead of in the operating system. tryOpen hands back a DOS error number, while the other calls
 * end the program through runtimeError, so their callers see no failure value. A file must be open
 * before it is read, sized, sought in or closed.
 */
#include "platform/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_names.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace qx {

ByteFile::ByteFile(Machine& machine) : machine_(machine) {}

ByteFile::~ByteFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

int ByteFile::tryOpen(std::string_view name) {
    // The old file is closed first, so a failed tryOpen leaves the object closed.
    if (fd_ >= 0)
        close();
    if (int invalid = checkDosName(name))
        return invalid;
    auto entry = findEntry(machine_, name);
    if (!entry)
        return kErrorFileNotFound;
    int fd = ::open(entry->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    struct stat status {};
    // Opening a directory read-only succeeds, so the kind is checked afterwards.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return kErrorAccessDenied;
    }
    fd_ = fd;
    position_ = 0;
    return 0;
}

void ByteFile::open(std::string_view name) {
    if (int error = tryOpen(name))
        runtimeError(machine_, error);
}

size_t ByteFile::read(void* buffer, size_t count) {
    if (fd_ < 0)
        runtimeError(machine_, kErrorFileNotOpen);
    // A position before the start, as a seek to a negative offset leaves it, reads nothing.
    if (position_ < 0)
        return 0;
    size_t done = 0;
    // pread may give fewer bytes than asked. With 10 bytes left and count 16, the first pass gets
    // 10, the second 0, and 10 is returned.
    while (done < count) {
        ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + done, count - done,
                              position_ + static_cast<int64_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            runtimeError(machine_, kErrorDiskRead);
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    position_ += static_cast<int64_t>(done);
    return done;
}

void ByteFile::readExactly(void* buffer, size_t count) {
    if (read(buffer, count) != count)
        runtimeError(machine_, kErrorDiskRead);
}

int64_t ByteFile::size() {
    if (fd_ < 0)
        runtimeError(machine_, kErrorFileNotOpen);
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        runtimeError(machine_, kErrorDiskRead);
    return status.st_size;
}

void ByteFile::seek(int64_t position) {
    if (fd_ < 0)
        runtimeError(machine_, kErrorFileNotOpen);
    // Any position is accepted; one past the end makes the next read return 0.
    position_ = position;
}

void ByteFile::close() {
    if (fd_ < 0)
        runtimeError(machine_, kErrorFileNotOpen);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace qx
