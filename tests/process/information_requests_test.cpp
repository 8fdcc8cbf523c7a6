// The requests a command tail's first word makes, the same in every build: help, version and
// show are answered before the console is opened and change nothing; every other tail is a run.
#include "process/information_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "process/start_outcome.h"

namespace dunrovik {
namespace {

// A tail as each system passes it: Linux as arguments one by one (the tail known exactly), Windows
// as one command line whose tail the command-tail rule finds.
std::vector<StartSetup> BothSystems(const std::string& tail) {
  return {{"\"dunrovik\" " + tail, 11}, {"C:\\BBS\\dunrovik.exe " + tail, std::nullopt}};
}

enum class Answer { kUsage, kVersion, kShow };

TEST(InformationRequestTest, EveryFormAnswersAndLeavesTheFileByteForByte) {
  const struct {
    const char* tail;
    Answer answer;
  } kCases[] = {
      // Help: the dash forms exactly so, the slash forms in any case.
      {"-h", Answer::kUsage},
      {"--help", Answer::kUsage},
      {"-?", Answer::kUsage},
      {"-help", Answer::kUsage},
      {"/?", Answer::kUsage},
      {"/h", Answer::kUsage},
      {"/H", Answer::kUsage},
      {"/help", Answer::kUsage},
      {"/HELP", Answer::kUsage},
      {"/hElP", Answer::kUsage},
      // Version.
      {"-V", Answer::kVersion},
      {"-v", Answer::kVersion},
      {"--version", Answer::kVersion},
      {"/v", Answer::kVersion},
      {"/V", Answer::kVersion},
      // Show.
      {"--show", Answer::kShow},
      {"-s", Answer::kShow},
      {"/s", Answer::kShow},
      {"/S", Answer::kShow},
      // Only the first word counts; blanks and tabs before it are skipped.
      {"--help /P", Answer::kUsage},
      {"-h 250", Answer::kUsage},
      {"  -? 7", Answer::kUsage},
      {"\t--version", Answer::kVersion},
      {"/? x", Answer::kUsage},
      {"/S 250 /P", Answer::kShow},
      {"-s\t0", Answer::kShow},
  };
  for (const auto& c : kCases) {
    for (const StartSetup& setup : BothSystems(c.tail)) {
      const StartOutcome outcome = StartWith(setup);
      const std::string& line = setup.command_line;
      switch (c.answer) {
        case Answer::kUsage:
          EXPECT_EQ(outcome.standard_output, "usage text\n") << line;
          EXPECT_TRUE(outcome.file_calls.empty()) << line;  // the file was not even looked for
          break;
        case Answer::kVersion:
          EXPECT_EQ(outcome.standard_output, "version text\n") << line;
          EXPECT_TRUE(outcome.file_calls.empty()) << line;
          break;
        case Answer::kShow:
          EXPECT_EQ(outcome.standard_output, "731<EOL>") << line;
          break;
      }
      EXPECT_EQ(outcome.standard_error, "") << line;
      EXPECT_EQ(outcome.exit_code, 0u) << line;
      ASSERT_TRUE(outcome.data_file.has_value()) << line;
      EXPECT_EQ(outcome.data_file->bytes, kDataFileBefore) << line;
      EXPECT_TRUE(outcome.console_calls.empty()) << line;  // nor the console opened
    }
  }
}

// Words that only look like a request are the run's tail, as the run always took them: no number
// at the start sets the count to zero.
TEST(InformationRequestTest, NearMissesAreCommandTails) {
  const struct {
    const char* tail;
    uint8_t count;
  } kCases[] = {
      {"help", 0},     {"-hx", 0},    {"/??", 0}, {"/P", 0},     {"--Help", 0}, {"-H", 0},
      {"-HELP", 0},    {"--HELP", 0}, {"-S", 0},  {"--SHOW", 0}, {"--Show", 0}, {"-show", 0},
      {"/show", 0},    {"/sx", 0},    {"-?x", 0}, {"/?x", 0},    {"/vv", 0},    {"--versions", 0},
      {"-Version", 0}, {"show", 0},   {"s", 0},   {"-", 0},      {"/", 0},      {"5 --help", 5},
      {"/P -h", 0},    {"7 /s", 7},   {"", 0},
  };
  for (const auto& c : kCases) {
    for (const StartSetup& setup : BothSystems(c.tail)) {
      const StartOutcome outcome = StartWith(setup);
      EXPECT_EQ(outcome.standard_output, "") << setup.command_line;
      EXPECT_EQ(outcome.exit_code, 0u) << setup.command_line;
      ASSERT_TRUE(outcome.data_file.has_value()) << setup.command_line;
      EXPECT_EQ(outcome.data_file->bytes, DataFileWithCount(c.count)) << setup.command_line;
      EXPECT_FALSE(outcome.console_calls.empty()) << setup.command_line;  // a run draws
    }
  }
}

}  // namespace
}  // namespace dunrovik
