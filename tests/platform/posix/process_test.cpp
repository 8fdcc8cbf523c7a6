#include "platform/posix/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

TEST(JoinCommandLineTest, QuotesTheProgramAndJoinsTheArguments) {
  const struct {
    std::vector<const char*> arguments;
    const char* line;
  } kCases[] = {
      {{"dunrovik"}, "\"dunrovik\""},
      {{"/usr/local/bin/dunrovik", "250", "/P"}, "\"/usr/local/bin/dunrovik\" 250 /P"},
      {{"./my tool", "a b"}, "\"./my tool\" a b"},
      {{"odd\"name\"", "5"}, "\"oddname\" 5"},
      {{"x", ""}, "\"x\" "},
      {{}, "\"\""},
  };
  for (const auto& c : kCases) {
    std::vector<char*> argv;
    for (const char* argument : c.arguments) argv.push_back(const_cast<char*>(argument));
    argv.push_back(nullptr);
    EXPECT_EQ(JoinCommandLine(static_cast<int>(c.arguments.size()), argv.data()), c.line);
    PosixProcessPort port(static_cast<int>(c.arguments.size()), argv.data());
    EXPECT_STREQ(port.CommandLine(), c.line);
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
    PosixProcessPort port(0, nullptr);
    port.RegisterControlHandler(HandlesAllButBreak);
    raise(SIGQUIT);  // reported as not handled: default action
    return std::string("survived");
  });
  ASSERT_TRUE(WIFSIGNALED(ended.status));
  EXPECT_EQ(WTERMSIG(ended.status), SIGQUIT);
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

}  // namespace
}  // namespace dunrovik
