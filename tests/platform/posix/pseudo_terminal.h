// A pseudo-terminal whose other side a test holds, and a child process that runs on it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/posix/test_support.h"

namespace dunrovik {

// A child process in a session of its own whose controlling terminal is a new pseudo-terminal of
// 40 x 10 cells, UTF-8 (IUTF8 set, as terminal emulators set it) unless `utf8` says otherwise. The
// test holds the terminal's other side.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(bool utf8 = true) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slave_name_ = ptsname(master_);
    winsize size = {};
    size.ws_col = 40;
    size.ws_row = 10;
    ioctl(master_, TIOCSWINSZ, &size);
    termios modes;
    tcgetattr(master_, &modes);
    modes.c_iflag =
        utf8 ? (modes.c_iflag | IUTF8) : (modes.c_iflag & ~static_cast<tcflag_t>(IUTF8));
    tcsetattr(master_, TCSANOW, &modes);
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
    if (child_ > 0) {
      kill(child_, SIGKILL);  // a test that stopped half-way leaves no process behind
      waitpid(child_, nullptr, 0);
    }
  }

  // Starts `body` in the child; `terminal_output`: standard output is the terminal too.
  void Start(const std::function<std::string()>& body, bool terminal_output) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::fflush(nullptr);
    child_ = fork();
    if (child_ == 0) {
      close(report[0]);
      close(master_);
      setsid();
      setenv("TERM", "xterm", 1);                              // a terminal that answers questions
      const int terminal = open(slave_name_.c_str(), O_RDWR);  // becomes the controlling one
      if (terminal_output) dup2(terminal, 1);
      signal(SIGHUP, SIG_IGN);  // as the tool does; the test hangs up the terminal
      const std::string text = body();
      [[maybe_unused]] ssize_t ignored = write(report[1], text.data(), text.size());
      _exit(0);
    }
    close(report[1]);
    report_fd_ = report[0];
  }

  // Reads what the child sends to the terminal until `needle` has arrived `times` times in all
  // (true) or 5 s passed.
  bool ReadUntil(const std::string& needle, int times = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Count(needle) < times) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ReadSome(100);
    }
    return true;
  }

  // Reads until `first` or `second` has arrived (true for `first`) or 5 s passed (false).
  bool ReadUntilFirstOf(const std::string& first, const std::string& second) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Count(first) == 0 && Count(second) == 0 && std::chrono::steady_clock::now() < deadline) {
      ReadSome(100);
    }
    return Count(first) > 0;
  }

  int Count(const std::string& needle) const {
    int found = 0;
    for (size_t at = output_.find(needle); at != std::string::npos;
         at = output_.find(needle, at + needle.size())) {
      ++found;
    }
    return found;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Hangs up the terminal: the child's side sees its end.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // Waits for the child (reading its terminal output on the way) and gives its report.
  ChildResult Finish() {
    ChildResult result;
    result.report = ReadAll(report_fd_);
    close(report_fd_);
    while (master_ >= 0 && ReadSome(100)) {
    }
    waitpid(child_, &result.status, 0);
    child_ = -1;
    return result;
  }

  // Gives the terminal a new size (the child sees it at its next look).
  void Resize(int columns, int rows) {
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Reads whatever the child sends for `milliseconds`.
  void Drain(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) ReadSome(10);
  }

  pid_t child() const { return child_; }
  const std::string& output() const { return output_; }
  const std::string& slave_name() const { return slave_name_; }

 private:
  // False when nothing came within `timeout_ms` or the terminal has no other side any more.
  bool ReadSome(int timeout_ms) {
    pollfd in = {master_, POLLIN, 0};
    if (poll(&in, 1, timeout_ms) <= 0) return false;
    char buffer[1024];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  std::string slave_name_;
  pid_t child_ = -1;
  int report_fd_ = -1;
  std::string output_;
};

}  // namespace dunrovik
