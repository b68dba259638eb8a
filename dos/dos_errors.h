#pragma once

namespace qx {

// DOS and run-time error numbers the programs report.
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorTooManyOpenFiles = 4;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorSharingViolation = 32;  // the file is in use by another run
inline constexpr int kErrorFileExists = 80;
inline constexpr int kErrorDiskRead = 100;
inline constexpr int kErrorDiskWrite = 101;
inline constexpr int kErrorFileNotAssigned = 102;
inline constexpr int kErrorFileNotOpen = 103;
inline constexpr int kErrorFileNotOpenForInput = 104;
inline constexpr int kErrorFileNotOpenForOutput = 105;
inline constexpr int kErrorInvalidNumericFormat = 106;

}  // namespace qx
