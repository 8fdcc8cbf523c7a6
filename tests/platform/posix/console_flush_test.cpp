// Keys typed while a whole run draws on its terminal, held as long as the test likes: a seccomp
// filter stops the run at the count's flush to the disk (fdatasync, which takes tens to hundreds
// of milliseconds on an SD card) until the test lets it go on. User-mode emulation runs no seccomp
// filters, so this test is built for native builds only.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fakes/terminal_screen.h"
#include "platform/posix/pseudo_terminal.h"
#include "platform/posix/test_support.h"
#include "platform/system_ports.h"
#include "process/process_start.h"

namespace dunrovik {
namespace {

// Stops the calling thread at every fdatasync until the kernel's own runs on an answer; gives the
// filter's listener descriptor, or -1.
int HoldFlushes() {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fdatasync, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(
      syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
}

// In the run's process: answers the first flush once a byte comes on `release`, after saying on
// `held` that the run waits at it.
void SuperviseTheFlush(int listener, int held, int release) {
  seccomp_notif request = {};
  if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) return;
  [[maybe_unused]] ssize_t ignored = write(held, "h", 1);
  char byte;
  while (read(release, &byte, 1) < 0 && errno == EINTR) {
  }
  seccomp_notif_resp response = {};
  response.id = request.id;
  response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
  ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
}

struct TypedDuringTheFlush {
  const char* arguments;
  const char* after_ctrl_c;  // typed during the flush after "a", Ctrl+C, "b" and Ctrl+\ (0x1c)
  const char* at_the_pause;  // typed once the pause asks
  const char* next_program_reads;  // the terminal's input after the run, in canonical mode
  std::vector<std::string> rows;   // the screen below the row the run starts on
};

const char kBanner[] = " Dunrovik v1.0.G - sets the caller count in MYSTIC.DAT";

// Ctrl+C and Ctrl+\ among the keys typed while the run draws: signals the run ignores, which
// throw away no key. The keys show nowhere in the drawing; with /P they are the pause's first keys,
// without it the next program's, in order.
TEST(ConsoleHeldFlushTest, KeysTypedWhileTheRunDrawsShowNowhereAndTheSignalKeysLoseNone) {
  const TypedDuringTheFlush kCases[] = {
      {"250 /P",
       "c",
       "d\r",
       "",
       {kBanner, "-=> Args specified [ 250 /P ] val =  250", "-=> Existing Caller Count =  731",
        "-=> Mystic Caller Count set to 250", "-=> Press any key to continue ...", "abcd",
        " Dunrovik v1.0.G terminated { Ok }", ""}},
      {"250",
       "c\r",
       "",
       "abc\n",
       {kBanner, "-=> Args specified [ 250 ] val =  250", "-=> Existing Caller Count =  731",
        "-=> Mystic Caller Count set to 250", " Dunrovik v1.0.G terminated { Ok }", ""}},
  };
  for (const TypedDuringTheFlush& c : kCases) {
    TempDirectory directory;
    WriteFile("MYSTIC.DAT", std::string("012345678\xdb\x02\x00\x00", 13));
    int held[2];
    int release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    PseudoTerminal terminal;
    terminal.Resize(80, 24);
    terminal.Start(
        [&c, &held, &release] {
          std::thread supervisor;
          int listener_pipe[2];
          if (pipe(listener_pipe) != 0) return std::string("no pipe");
          supervisor = std::thread([&] {
            int listener = -1;
            if (read(listener_pipe[0], &listener, sizeof listener) == sizeof listener) {
              SuperviseTheFlush(listener, held[1], release[0]);
            }
          });
          supervisor.detach();
          const int listener = HoldFlushes();
          [[maybe_unused]] ssize_t ignored = write(listener_pipe[1], &listener, sizeof listener);
          std::vector<std::string> words = {"dunrovik"};
          const std::string arguments = c.arguments;
          for (size_t at = 0; at < arguments.size();) {
            const size_t end = std::min(arguments.find(' ', at), arguments.size());
            words.push_back(arguments.substr(at, end - at));
            at = end + 1;
          }
          std::vector<char*> argv;
          for (std::string& word : words) argv.push_back(word.data());
          argv.push_back(nullptr);
          StartProcess(MakeSystemPorts(static_cast<int>(words.size()), argv.data()));
          return std::string("not ended");
        },
        true);
    // The test's own descriptor keeps the terminal's input after the run is gone.
    const int side = open(terminal.slave_name().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(side, 0);
    char byte;
    pollfd waits = {held[0], POLLIN, 0};
    ASSERT_EQ(poll(&waits, 1, 5000), 1) << c.arguments << ": the flush never came";
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    terminal.Send("a");
    terminal.Send("\x03");  // Ctrl+C
    terminal.Send("b");
    terminal.Send("\x1c");  // Ctrl+\ (SIGQUIT)
    terminal.Send(c.after_ctrl_c);
    terminal.Drain(300);
    ASSERT_EQ(write(release[1], "r", 1), 1);
    if (*c.at_the_pause != '\0') {
      EXPECT_TRUE(terminal.ReadUntil("Press any key")) << c.arguments;
      terminal.Drain(100);
      terminal.Send(c.at_the_pause);
    }
    const ChildResult result = terminal.Finish();
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << result.status;
    EXPECT_EQ(ReadFile("MYSTIC.DAT").substr(9), std::string("\xfa\x00\x00\x00", 4));

    termios modes;
    ASSERT_EQ(tcgetattr(side, &modes), 0);
    EXPECT_EQ(modes.c_lflag & (ECHO | NOFLSH | ICANON | ISIG), ECHO | ICANON | ISIG) << c.arguments;
    std::string next;
    char buffer[64];
    fcntl(side, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(side, buffer, sizeof buffer)) > 0;) next.append(buffer, n);
    EXPECT_EQ(next, c.next_program_reads) << c.arguments;

    TerminalScreen screen(80, 24, 0, 0);
    screen.Feed(terminal.output());
    std::vector<std::string> rows;
    for (int y = 0; y < static_cast<int>(c.rows.size()); ++y) rows.push_back(screen.Row(y + 1));
    EXPECT_EQ(rows, c.rows) << c.arguments << ": " << testing::PrintToString(terminal.output());
    close(side);
    for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
  }
}

}  // namespace
}  // namespace dunrovik
