// Windows error code -> error number.
#pragma once

#include <cstdint>

#include "errors/error_state.h"

namespace dunrovik {

// Maps a nonzero Windows error code (as GetLastError returns it) to the error number it reports.
ErrorNumber MapFailure(uint32_t windows_code);

}  // namespace dunrovik
