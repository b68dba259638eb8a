// What a save keeps of a file on a POSIX disk (os_save_steps.h): the user's right to write
// it, its owner, permissions and extended attributes; and what standard output is.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/dos_errors.h"
#include "dos/os/os_save.h"
#include "dos/os/os_save_steps.h"
#include "dos/os/posix/os_files_posix.h"
#include "dos/os/posix/os_save_steps_posix.h"

namespace qx::os {
namespace {

// Copies every extended attribute of the file at `from` (the ACLs among them) to fd. False
// when one of them cannot be read or set by this user.
bool copyAttributes(const std::filesystem::path& from, int fd) {
    ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(size) + 1);
    size = ::llistxattr(from.c_str(), names.data(), names.size());
    if (size < 0)
        return false;
    for (ssize_t at = 0; at < size;) {
        const char* name = names.data() + at;
        at += static_cast<ssize_t>(std::strlen(name)) + 1;
        ssize_t length = ::lgetxattr(from.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(static_cast<size_t>(length) + 1);
        length = ::lgetxattr(from.c_str(), name, value.data(), value.size());
        if (length < 0 || ::fsetxattr(fd, name, value.data(), static_cast<size_t>(length), 0) != 0)
            return false;
    }
    return true;
}

}  // namespace

FileFailure mayWrite(const std::filesystem::path& path) {
    // For the program's effective user, with its ACLs.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return lastFailure(kErrorAccessDenied);
    return {};
}

FileFailure mayCreateIn(const std::filesystem::path& folder) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return lastFailure(kErrorAccessDenied);
    return {};
}

// Owner, group, permissions less the set-id bits, extended attributes.
bool takeIdentity(File& file, const std::filesystem::path& old, const Entry& entry) {
    const int fd = FileAccess::fd(file);
    if (::fchown(fd, entry.owner, entry.group) != 0) {
        struct stat now {};
        if (::fstat(fd, &now) != 0 || now.st_uid != entry.owner || now.st_gid != entry.group)
            return false;
    }
    if (::fchmod(fd, entry.mode & 0777) != 0)
        return false;
    return copyAttributes(old, fd);
}

FileFailure storeFinished(const std::filesystem::path&) {
    return {};  // on a disk a finished file lasts by itself
}

bool standardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace qx::os
