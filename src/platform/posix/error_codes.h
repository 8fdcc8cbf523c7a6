// Translation of POSIX failures into the Windows error codes that the failure mapping understands.
#pragma once

#include <cstdint>

namespace dunrovik {

// Windows codes the POSIX ports report besides the translated errno values.
inline constexpr uint32_t kWindowsAccessDenied = 5;       // ERROR_ACCESS_DENIED
inline constexpr uint32_t kWindowsInvalidHandle = 6;      // ERROR_INVALID_HANDLE
inline constexpr uint32_t kWindowsSharingViolation = 32;  // ERROR_SHARING_VIOLATION
inline constexpr uint32_t kWindowsFileNotFound = 2;       // ERROR_FILE_NOT_FOUND
inline constexpr uint32_t kWindowsNegativeSeek = 131;     // ERROR_NEGATIVE_SEEK
inline constexpr uint32_t kWindowsAlreadyExists = 183;    // ERROR_ALREADY_EXISTS
// An errno without a Windows counterpart: ERROR_INTERNAL_ERROR, a code of 40 or more without an
// entry of its own, which the failure mapping reports as a path/file access error.
inline constexpr uint32_t kWindowsUnknownFailure = 1359;

// The Windows error code with the same meaning as `error_number` (an errno value); 0 for 0.
uint32_t WindowsCodeFromErrno(int error_number);

}  // namespace dunrovik
