// The process port under a kernel filter: where poll is refused (as some sandboxes refuse it), the
// closed standard descriptors are found one by one instead and still opened on /dev/null. Native
// builds only (see seccomp_filter.h).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/process.h"
#include "platform/posix/seccomp_filter.h"
#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

TEST(StandardDescriptorsFilterTest, WithoutPollTheClosedOnesAreStillOpenedOnDevNull) {
  const ChildResult result = RunInChild([] {
    int fds[2];
    if (pipe(fds) != 0) return std::string("no pipe");
    dup2(fds[0], 0);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    close(1);
    if (Filter({SYS_poll, SYS_ppoll}, SECCOMP_RET_ERRNO | EPERM) != 0)
      return std::string("no filter");
    pollfd probe = {0, 0, 0};
    if (poll(&probe, 1, 0) >= 0) return std::string("poll not refused");
    OpenClosedStandardDescriptors();
    return DescriptorKind(0) + " " + DescriptorKind(1) + " " + DescriptorKind(2);
  });
  EXPECT_EQ(result.report, "pipe null pipe");
}

}  // namespace
}  // namespace dunrovik
