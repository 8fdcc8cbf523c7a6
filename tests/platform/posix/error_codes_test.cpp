/*
 * Checks a two-step translation: an errno becomes a Windows code, and MapFailure turns that code
 * into a tool error. A table pins both results for known values; zero and unlisted values have
 * their own tests.
 */
#include "platform/posix/error_codes.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "errors/failure_mapping.h"

namespace dunrovik {
namespace {

struct ErrnoCase {
  int error_number;
  uint32_t windows_code;
  int tool_error;  // what the failure mapping then reports
};

// Several errnos may share a code: ENOSPC and EDQUOT both give 112, which maps to 61. EAGAIN and
// EWOULDBLOCK are the same number on Linux, so their rows must agree.
const ErrnoCase kCases[] = {
    {ENOENT, 2, 53},   {ENOTDIR, 3, 76},  {EMFILE, 4, 67},       {ENFILE, 4, 67},   {EACCES, 5, 70},
    {EPERM, 5, 70},    {EISDIR, 5, 70},   {EBADF, 6, 51},        {ENOMEM, 8, 7},    {EROFS, 19, 70},
    {EIO, 31, 72},     {EAGAIN, 32, 70},  {EWOULDBLOCK, 32, 70}, {ETXTBSY, 32, 70}, {EINVAL, 87, 5},
    {ENOSPC, 112, 61}, {EDQUOT, 112, 61}, {EFBIG, 112, 61},      {ESPIPE, 132, 75},
};

TEST(WindowsCodeFromErrnoTest, KnownErrnoValues) {
  for (const ErrnoCase& c : kCases) {
    EXPECT_EQ(WindowsCodeFromErrno(c.error_number), c.windows_code) << "errno " << c.error_number;
    EXPECT_EQ(MapFailure(WindowsCodeFromErrno(c.error_number)), c.tool_error)
        << "errno " << c.error_number;
  }
}

TEST(WindowsCodeFromErrnoTest, ZeroIsSuccess) {
  EXPECT_EQ(WindowsCodeFromErrno(0), 0u);
}

TEST(WindowsCodeFromErrnoTest, OtherErrnoValuesArePathFileAccessErrors) {
  for (int error_number : {EXDEV, ENOSYS, ENOTCONN, ECONNRESET, EOPNOTSUPP, 4095}) {
    const uint32_t code = WindowsCodeFromErrno(error_number);
    // Only a lower bound is pinned here, so the exact code may change while MapFailure still gives
    // 75.
    EXPECT_GE(code, 40u) << "errno " << error_number;
    EXPECT_EQ(MapFailure(code), 75) << "errno " << error_number;
  }
}

}  // namespace
}  // namespace dunrovik
