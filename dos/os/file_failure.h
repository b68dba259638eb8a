#pragma once

#include <string>
#include <string_view>

namespace qx::os {

// Why a file could not be read or saved: the DOS error code the DOS programs report (2, 3,
// 4, 5, 80, 100, 101), and words for a person: the system's own message, or the rule of the
// file services that refused it ("is a symbolic link", "not an ordinary file", "larger than
// 65536 bytes"). Never empty when dosError is set; never "Success".
struct FileFailure {
    int dosError = 0;
    std::string reason;

    explicit operator bool() const { return dosError != 0; }
};

// The reasons the file services' own rules give, the same on every system.
inline constexpr std::string_view kIsFolder = "is a folder";
inline constexpr std::string_view kNotOrdinary = "not an ordinary file (a FIFO, socket or device)";
inline constexpr std::string_view kIsLink = "is a symbolic link, which is never written through";
inline constexpr std::string_view kIsReadOnly = "is read-only";

}  // namespace qx::os
