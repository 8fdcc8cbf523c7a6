// Helpers for tests of the POSIX ports: a temporary working directory and child processes.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace dunrovik {

// Runs the test inside a fresh temporary directory as the working directory.
class TempDirectory {
 public:
  TempDirectory() {
    char pattern[] = "/tmp/dunrovik-test-XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads everything from `fd` until its end.
inline std::string ReadAll(int fd) {
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n > 0)
      text.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR)
      break;
  }
  return text;
}

// What descriptor `fd` is: "null" for /dev/null, "pipe", "closed" or "other".
inline std::string DescriptorKind(int fd) {
  struct stat seen = {};
  struct stat null_device = {};
  if (fstat(fd, &seen) != 0) return "closed";
  if (S_ISFIFO(seen.st_mode)) return "pipe";
  stat("/dev/null", &null_device);
  return S_ISCHR(seen.st_mode) && seen.st_rdev == null_device.st_rdev ? "null" : "other";
}

struct ChildResult {
  std::string report;  // what the child's body returned
  int status = 0;      // as waitpid gives it
};

// Runs `body` in a forked child and hands back the text it returns. The child ends with _exit(0)
// after the body, so an ending inside the body shows in the status.
inline ChildResult RunInChild(const std::function<std::string()>& body) {
  int report_pipe[2];
  if (pipe(report_pipe) != 0) return {"pipe failed", -1};
  const pid_t child = fork();
  if (child == 0) {
    close(report_pipe[0]);
    const std::string report = body();
    [[maybe_unused]] ssize_t ignored = write(report_pipe[1], report.data(), report.size());
    _exit(0);
  }
  close(report_pipe[1]);
  ChildResult result;
  result.report = ReadAll(report_pipe[0]);
  close(report_pipe[0]);
  waitpid(child, &result.status, 0);
  return result;
}

// A child process that does `hold` (open a file, lock it ...) and keeps it until Release(); then
// `at_release`, when given, answers one byte about what it held, which Release() returns.
class HoldingChild {
 public:
  explicit HoldingChild(const std::function<bool()>& hold,
                        const std::function<char()>& at_release = nullptr) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      char answer = hold() ? 'y' : 'n';
      [[maybe_unused]] ssize_t ignored = write(ready[1], &answer, 1);
      while (read(release[0], &answer, 1) < 0 && errno == EINTR) {
      }
      if (at_release) {
        answer = at_release();
        ignored = write(ready[1], &answer, 1);
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    answer_fd_ = ready[0];
    release_fd_ = release[1];
    char answer = 'n';
    held_ = read(answer_fd_, &answer, 1) == 1 && answer == 'y';
  }
  ~HoldingChild() { Release(); }
  bool held() const { return held_; }
  // Lets the child go; its answer at release, or 0 when it gave none (or was let go before).
  char Release() {
    if (release_fd_ < 0) return 0;
    close(release_fd_);
    release_fd_ = -1;
    char answer = 0;
    if (read(answer_fd_, &answer, 1) != 1) answer = 0;
    close(answer_fd_);
    waitpid(pid_, nullptr, 0);
    return answer;
  }

 private:
  pid_t pid_ = -1;
  int answer_fd_ = -1;
  int release_fd_ = -1;
  bool held_ = false;
};

}  // namespace dunrovik
