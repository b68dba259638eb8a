/*
 * Reads a file of the current directory as bytes from a position that the object keeps itself.
 * tryOpen checks and finds the name, opens the file and sets the position to 0; read then moves it
 * on and seek replaces it. Every other operation on a file that is not open ends the program with
 * error 103.
 */
#include "dos/byte_file.h"

#include "dos/dos_names.h"
#include "dos/os/os_read.h"
#include "dos/program_end.h"
#include "pc/machine.h"

namespace qx {

ByteFile::ByteFile(Machine& machine) : machine_(machine) {}

ByteFile::~ByteFile() = default;

int ByteFile::tryOpen(std::string_view name) {
    // close ends the program when nothing is open, hence the test.
    if (file_.isOpen())
        close();
    // Stored before the name is checked, so that open can report a refused name too.
    name_ = std::string(name);
    if (int invalid = checkDosName(name))
        return invalid;
    failure_ = {};
    const EntrySearch search = searchEntry(machine_, name);
    if (!search.entry) {
        failure_.dosError = missingEntryError(search, failure_.reason);
        return failure_.dosError;
    }
    if (os::FileFailure failure = os::openRegularFile(*search.entry, file_)) {
        failure_ = failure;
        return failure.dosError;
    }
    position_ = 0;
    return 0;
}

void ByteFile::open(std::string_view name) {
    if (int error = tryOpen(name))
        runtimeError(machine_, error, name_, failure_.reason);
}

size_t ByteFile::read(void* buffer, size_t count) {
    if (!file_.isOpen())
        runtimeError(machine_, kErrorFileNotOpen, name_);
    // A position before the start, as a seek to a negative offset leaves it, reads nothing.
    if (position_ < 0)
        return 0;
    size_t done = 0;
    // One call may bring fewer bytes than asked for, so reading goes on until count is reached or
    // a call brings none, which marks the end of the file.
    while (done < count) {
        size_t got = 0;
        if (os::readAt(file_, position_ + static_cast<int64_t>(done),
                       static_cast<char*>(buffer) + done, count - done, got) != 0) {
            runtimeError(machine_, kErrorDiskRead, name_, os::lastFailureReason());
        }
        if (got == 0)
            break;
        done += got;
    }
    position_ += static_cast<int64_t>(done);
    return done;
}

// With 2 bytes left, a request for 4 makes read give 2, and the program ends.
void ByteFile::readExactly(void* buffer, size_t count) {
    if (read(buffer, count) != count)
        runtimeError(machine_, kErrorDiskRead, name_);
}

int64_t ByteFile::size() {
    if (!file_.isOpen())
        runtimeError(machine_, kErrorFileNotOpen, name_);
    int64_t size = 0;
    if (int error = os::fileSize(file_, size))
        runtimeError(machine_, error, name_, os::lastFailureReason());
    return size;
}

void ByteFile::seek(int64_t position) {
    if (!file_.isOpen())
        runtimeError(machine_, kErrorFileNotOpen, name_);
    // The position is not compared with the file's size; a negative one is accepted here and
    // handled in read.
    position_ = position;
}

void ByteFile::close() {
    if (!file_.isOpen())
        runtimeError(machine_, kErrorFileNotOpen, name_);
    os::close(file_, kErrorDiskRead);
}

}  // namespace qx
