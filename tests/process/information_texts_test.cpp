// The Linux tool's information requests: the first word of the command tail asks, and a request
// changes nothing.
#include "process/information_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "process/start_outcome.h"

namespace dunrovik {
namespace {

constexpr std::string_view kUsageStart = "Usage: dunrovik [number] [/P]\n";
constexpr std::string_view kVersionLine = "Dunrovik v1.0.G (package 1.0.0)\n";

// As Linux passes them: `"dunrovik"`, a blank, then the arguments joined by blanks.
StartOutcome StartLinux(const std::string& tail) {
  return StartWith("\"dunrovik\" " + tail, SystemInformationRequests(), 11);
}

TEST(LinuxInformationRequestTest, EveryHelpAndVersionFormAnswersAndChangesNothing) {
  const struct {
    const char* tail;
    bool version;
  } kCases[] = {
      {"-h", false},     {"--help", false},     {"-?", false},        {"/?", false},
      {"-V", true},      {"--version", true},   {"--help /P", false}, {"-h 250", false},
      {"  -? 7", false}, {"\t--version", true}, {"/? x", false},
  };
  for (const auto& c : kCases) {
    const StartOutcome outcome = StartLinux(c.tail);
    if (c.version) {
      EXPECT_EQ(outcome.standard_output, kVersionLine) << c.tail;
    } else {
      EXPECT_TRUE(outcome.standard_output.starts_with(kUsageStart)) << c.tail;
      EXPECT_NE(outcome.standard_output.find("'&H10'"), std::string::npos) << c.tail;
    }
    EXPECT_EQ(outcome.exit_code, 0u) << c.tail;
    EXPECT_EQ(outcome.data_file, kDataFileBefore) << c.tail;
    EXPECT_TRUE(outcome.file_calls.empty()) << c.tail;     // the file was not even looked for
    EXPECT_TRUE(outcome.console_calls.empty()) << c.tail;  // nor the console opened
  }
}

// Words that only look like a request are the run's tail, as they always were: no number at the
// start sets the count to zero.
TEST(LinuxInformationRequestTest, NearMissesAreCommandTails) {
  const struct {
    const char* tail;
    uint8_t count;
  } kCases[] = {
      {"help", 0}, {"-hx", 0},        {"/??", 0},      {"--Help", 0}, {"-H", 0},
      {"-v", 0},   {"--versions", 0}, {"5 --help", 5}, {"/P -h", 0},  {"", 0},
  };
  for (const auto& c : kCases) {
    const StartOutcome outcome = StartLinux(c.tail);
    EXPECT_EQ(outcome.standard_output, "") << c.tail;
    EXPECT_EQ(outcome.exit_code, 0u) << c.tail;
    EXPECT_EQ(outcome.data_file, DataFileWithCount(c.count)) << c.tail;
  }
}

}  // namespace
}  // namespace dunrovik
