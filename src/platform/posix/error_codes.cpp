/*
 * Turns an errno value into a Windows error code by a linear search of a fixed table, with one
 * catch-all code for values the table lacks.
 */
#include "platform/posix/error_codes.h"

#include <cerrno>

namespace dunrovik {
namespace {

struct ErrnoCode {
  int error_number;
  uint32_t windows_code;
};

// Several errno values may share one code, as EACCES, EPERM and EISDIR all give 5, so the mapping
// cannot be reversed.
constexpr ErrnoCode kErrnoCodes[] = {
    {0, 0},
    {ENOENT, 2},          // ERROR_FILE_NOT_FOUND
    {ENOTDIR, 3},         // ERROR_PATH_NOT_FOUND
    {EMFILE, 4},          // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},          //
    {EACCES, 5},          // ERROR_ACCESS_DENIED
    {EPERM, 5},           //
    {EISDIR, 5},          //
    {EBADF, 6},           // ERROR_INVALID_HANDLE
    {ENOMEM, 8},          // ERROR_NOT_ENOUGH_MEMORY
    {EROFS, 19},          // ERROR_WRITE_PROTECT
    {EIO, 31},            // ERROR_GEN_FAILURE
    {EAGAIN, 32},         // ERROR_SHARING_VIOLATION (EWOULDBLOCK is the same value)
    {ETXTBSY, 32},        //
    {EINVAL, 87},         // ERROR_INVALID_PARAMETER
    {ENOSPC, 112},        // ERROR_DISK_FULL
    {EDQUOT, 112},        //
    {EFBIG, 112},         //
    {ESPIPE, 132},        // ERROR_SEEK_ON_DEVICE
    {EBUSY, 170},         // ERROR_BUSY
    {ENAMETOOLONG, 206},  // ERROR_FILENAME_EXCED_RANGE
    {ELOOP, 1921},        // ERROR_CANT_RESOLVE_FILENAME
};

}  // namespace

uint32_t WindowsCodeFromErrno(int error_number) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.error_number == error_number) return entry.windows_code;
  }
  // An errno without a row, such as EPIPE, gives 1359 and not 0, so an unlisted failure cannot
  // pass for success.
  return kWindowsUnknownFailure;
}

}  // namespace dunrovik
