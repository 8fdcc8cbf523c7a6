// Seccomp filters for tests of the POSIX ports: a filter that answers chosen system calls, and
// the supervisor's side of a user notification (wait for a call, answer it). User-mode emulation
// runs no seccomp filters, so the tests that use them are built for native builds only.
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace dunrovik {

// Installs a filter that answers the system calls `numbers` with `action`; returns the filter's
// listener descriptor for SECCOMP_RET_USER_NOTIF, else 0; -1 on failure. Threads started before
// are not filtered.
inline int Filter(std::initializer_list<long> numbers, uint32_t action) {
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (const long number : numbers) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, action));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  const unsigned flags = action == SECCOMP_RET_USER_NOTIF ? SECCOMP_FILTER_FLAG_NEW_LISTENER : 0;
  return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &filter));
}

// Waits for the next filtered call; false when `done` is written first (or after 10 s).
inline bool NextCall(int listener, int done, seccomp_notif* request) {
  pollfd waits[2] = {{listener, POLLIN, 0}, {done, POLLIN, 0}};
  if (poll(waits, 2, 10000) <= 0 || (waits[0].revents & POLLIN) == 0) return false;
  *request = {};
  return ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, request) == 0;
}

// Answers a filtered call with the failure `answer`, or lets the kernel run it (0).
inline void Answer(int listener, const seccomp_notif& request, int answer) {
  seccomp_notif_resp response = {};
  response.id = request.id;
  response.error = -answer;
  if (answer == 0) response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
  ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
}

}  // namespace dunrovik
