#include "platform/posix/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/posix/file.h"
#include "platform/posix/signals.h"
#include "platform/posix/test_support.h"
#include "text/command_tail.h"

namespace dunrovik {
namespace {

std::vector<char*> Argv(const std::vector<const char*>& arguments) {
  std::vector<char*> argv;
  for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
  argv.push_back(nullptr);
  return argv;
}

TEST(JoinCommandLineTest, QuotesTheProgramAndGivesTheArgumentsAsTheExactTail) {
  const struct {
    std::vector<const char*> arguments;
    const char* line;
    const char* tail;
  } kCases[] = {
      {{"dunrovik"}, "\"dunrovik\"", ""},
      {{"/usr/local/bin/dunrovik", "250", "/P"}, "\"/usr/local/bin/dunrovik\" 250 /P", "250 /P"},
      {{"./my tool", "a b"}, "\"./my tool\" a b", "a b"},
      {{"odd\"name\"", "5"}, "\"oddname\" 5", "5"},
      {{"x", "  5"}, "\"x\"   5", "  5"},     // blanks inside an argument stay
      {{"x", "", "/p"}, "\"x\"  /p", " /p"},  // an empty argument still counts
      {{"x", ""}, "\"x\" ", ""},
      {{"x", "5 ", ""}, "\"x\" 5  ", "5  "},
      {{}, "\"\"", ""},
  };
  for (const auto& c : kCases) {
    std::vector<char*> argv = Argv(c.arguments);
    const int argc = static_cast<int>(c.arguments.size());
    EXPECT_EQ(JoinCommandLine(argc, argv.data()), c.line);
    PosixProcessPort port(argc, argv.data());
    EXPECT_STREQ(port.CommandLine(), c.line);
    ASSERT_TRUE(port.TailOffset().has_value());
    EXPECT_EQ(TailStart(port.CommandLine(), *port.TailOffset()).tail(), c.tail) << c.line;
  }
}

std::vector<uint32_t> asked_events;

bool HandlesAllButBreak(uint32_t event) {
  asked_events.push_back(event);
  return event == 0 || event == 2;
}

TEST(PosixProcessPortTest, HandledControlEventsNoLongerEndTheProcess) {
  const ChildResult survived = RunInChild([] {
    PosixProcessPort port(0, nullptr);
    port.RegisterControlHandler(HandlesAllButBreak);
    std::string asked;
    for (uint32_t event : asked_events) asked += std::to_string(event);
    raise(SIGINT);
    raise(SIGHUP);
    raise(SIGPIPE);
    return asked;
  });
  EXPECT_TRUE(WIFEXITED(survived.status));
  EXPECT_EQ(survived.report, "012");

  const ChildResult ended = RunInChild([] {
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    PosixProcessPort port(0, nullptr);
    port.RegisterControlHandler(HandlesAllButBreak);
    raise(SIGQUIT);  // reported as not handled: the terminal put back, then the default action
    return std::string("survived");
  });
  ASSERT_TRUE(WIFSIGNALED(ended.status));
  EXPECT_EQ(WTERMSIG(ended.status), SIGQUIT);

  // Ignored when the process started (as a shell leaves SIGINT and SIGQUIT for a job in the
  // background, or nohup SIGHUP): such a signal stays ignored, whichever handler it would get.
  for (const int signal_number : {SIGQUIT, SIGTERM, SIGUSR1, SIGALRM, SIGPWR, SIGRTMIN}) {
    const ChildResult inherited = RunInChild([signal_number] {
      IgnoreSignal(signal_number);
      PosixProcessPort port(0, nullptr);
      port.RegisterControlHandler(HandlesAllButBreak);
      raise(signal_number);
      return std::string("survived");
    });
    EXPECT_EQ(inherited.report, "survived") << "signal " << signal_number;
  }
}

TEST(PosixProcessPortTest, TheSignalsTheFilePortIgnoresStayIgnored) {
  const ChildResult result = RunInChild([] {
    PosixFilePort files;  // as the tool starts: the file port first, then the control handler
    PosixProcessPort port(0, nullptr);
    port.RegisterControlHandler(HandlesAllButBreak);
    raise(SIGXFSZ);  // a file-size limit: the write fails with 61 instead
    raise(SIGIO);    // another program's open breaks the lease mid-update
    return std::string("survived");
  });
  EXPECT_EQ(result.report, "survived");
}

TEST(PosixProcessPortTest, EndsWithTheExitCode) {
  const struct {
    std::function<void(PosixProcessPort&)> end;
    int code;
  } kEndings[] = {
      {[](PosixProcessPort& port) { port.Exit(0); }, 0},
      {[](PosixProcessPort& port) { port.Exit(70); }, 70},
      {[](PosixProcessPort& port) { port.Exit(0xFFFFFFFE); }, 254},  // -2 sign-extended
      {[](PosixProcessPort& port) { port.FatalExit(); }, 255},
  };
  for (const auto& ending : kEndings) {
    const ChildResult result = RunInChild([&] {
      PosixProcessPort port(0, nullptr);
      ending.end(port);
      return std::string("returned");
    });
    EXPECT_EQ(result.report, "");
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), ending.code);
  }
}

TEST(StandardDescriptorsTest, TheClosedOnesAreOpenedOnDevNullAndLaterOpensGetHigherNumbers) {
  const struct {
    std::vector<int> closed;
    const char* kinds;  // descriptors 0, 1 and 2 afterwards, and where the next open lands
  } kCases[] = {
      {{}, "pipe pipe pipe above"},
      {{1}, "pipe null pipe above"},  // `>&-`: the keyboard would otherwise take number 1
      {{0, 2}, "null pipe null above"},
      {{0, 1, 2}, "null null null above"},
  };
  for (const auto& c : kCases) {
    const ChildResult result = RunInChild([&c] {
      int fds[2];
      if (pipe(fds) != 0) return std::string("no pipe");
      dup2(fds[0], 0);
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      for (int closed : c.closed) close(closed);
      OpenClosedStandardDescriptors();
      const int next = open(".", O_RDONLY);
      return DescriptorKind(0) + " " + DescriptorKind(1) + " " + DescriptorKind(2) +
             (next > 2 ? " above" : " standard");
    });
    EXPECT_EQ(result.report, c.kinds);
  }
}

}  // namespace
}  // namespace dunrovik
