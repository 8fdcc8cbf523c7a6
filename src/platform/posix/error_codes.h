// Translation of POSIX failures into the Windows error codes that the failure mapping understands.
#pragma once

#include <cstdint>

#include "platform/file_port.h"

namespace dunrovik {

// An errno without a Windows counterpart: ERROR_INTERNAL_ERROR, a code of 40 or more without an
// entry of its own, which the failure mapping reports as a path/file access error.
inline constexpr uint32_t kWindowsUnknownFailure = 1359;

// The Windows error code with the same meaning as `error_number` (an errno value); 0 for 0.
uint32_t WindowsCodeFromErrno(int error_number);

}  // namespace dunrovik
