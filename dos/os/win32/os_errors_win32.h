#pragma once

namespace qx::os {

// The DOS error code for a Windows error (GetLastError): not found 2, path not found 3, too
// many open files 4, access denied 5 (a read-only file or folder, a file another program
// holds), file exists 80; a full disk is 101. Anything else gives fallback.
int dosErrorFromWin32(unsigned long osError, int fallback);

}  // namespace qx::os
