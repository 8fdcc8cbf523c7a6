// The /proc path of a descriptor, written without the C library's formatting.
#include "platform/posix/proc_fd_path.h"

#include <gtest/gtest.h>

#include <string>

namespace dunrovik {
namespace {

TEST(ProcFdPathTest, WritesTheDescriptorsNumber) {
  const struct {
    int fd;
    const char* path;
  } kCases[] = {
      {0, "/proc/self/fd/0"},
      {7, "/proc/self/fd/7"},
      {10, "/proc/self/fd/10"},
      {1048575, "/proc/self/fd/1048575"},
      {2147483647, "/proc/self/fd/2147483647"},
      // No descriptor has a negative number: a path no open finds.
      {-1, "/proc/self/fd/-1"},
      {-2147483647 - 1, "/proc/self/fd/-2147483648"},
  };
  for (const auto& c : kCases) EXPECT_EQ(std::string(ProcFdPath(c.fd).c_str()), c.path);
}

}  // namespace
}  // namespace dunrovik
