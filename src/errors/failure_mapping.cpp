#include "errors/failure_mapping.h"

#include <array>

namespace dunrovik {
namespace {

// Codes 0 to 39, indexed by code. Entry 0 is never used: code 0 is success.
constexpr std::array<ErrorNumber, 40> kLowCodes = {
    0,    // 0 success
    75,   // 1 ERROR_INVALID_FUNCTION
    53,   // 2 ERROR_FILE_NOT_FOUND
    76,   // 3 ERROR_PATH_NOT_FOUND
    67,   // 4 ERROR_TOO_MANY_OPEN_FILES
    70,   // 5 ERROR_ACCESS_DENIED
    51,   // 6 ERROR_INVALID_HANDLE
    241,  // 7 ERROR_ARENA_TRASHED
    7,    // 8 ERROR_NOT_ENOUGH_MEMORY
    241,  // 9 ERROR_INVALID_BLOCK
    241,  // 10 ERROR_BAD_ENVIRONMENT
    51,   // 11 ERROR_BAD_FORMAT
    51,   // 12 ERROR_INVALID_ACCESS
    51,   // 13 ERROR_INVALID_DATA
    7,    // 14 ERROR_OUTOFMEMORY
    68,   // 15 ERROR_INVALID_DRIVE
    75,   // 16 ERROR_CURRENT_DIRECTORY
    74,   // 17 ERROR_NOT_SAME_DEVICE
    53,   // 18 ERROR_NO_MORE_FILES
    70,   // 19 ERROR_WRITE_PROTECT
    68,   // 20 ERROR_BAD_UNIT
    71,   // 21 ERROR_NOT_READY
    51,   // 22 ERROR_BAD_COMMAND
    72,   // 23 ERROR_CRC
    51,   // 24 ERROR_BAD_LENGTH
    72,   // 25 ERROR_SEEK
    72,   // 26 ERROR_NOT_DOS_DISK
    72,   // 27 ERROR_SECTOR_NOT_FOUND
    72,   // 28 ERROR_OUT_OF_PAPER
    72,   // 29 ERROR_WRITE_FAULT
    72,   // 30 ERROR_READ_FAULT
    72,   // 31 ERROR_GEN_FAILURE
    70,   // 32 ERROR_SHARING_VIOLATION
    70,   // 33 ERROR_LOCK_VIOLATION
    72,   // 34 ERROR_WRONG_DISK
    72,   // 35
    70,   // 36 ERROR_SHARING_BUFFER_EXCEEDED
    75,   // 37
    62,   // 38 ERROR_HANDLE_EOF
    61,   // 39 ERROR_HANDLE_DISK_FULL
};

constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kDiskFull = 112;
constexpr ErrorNumber kPathFileAccessError = 75;

}  // namespace

ErrorNumber MapFailure(uint32_t windows_code) {
  if (windows_code < kLowCodes.size()) return kLowCodes[windows_code];
  if (windows_code == kInvalidParameter) return 5;
  if (windows_code == kDiskFull) return kErrorDiskFull;
  return kPathFileAccessError;
}

}  // namespace dunrovik
