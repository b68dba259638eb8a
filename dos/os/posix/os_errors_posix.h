#pragma once

namespace qx::os {

// The DOS error code for a POSIX errno value: not found 2, path not found 3, too many open
// files 4, access denied 5, file exists 80; a full disk is 101. Anything else gives fallback.
int dosErrorFromErrno(int osError, int fallback);

}  // namespace qx::os
