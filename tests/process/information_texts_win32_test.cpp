// The Windows tool's information requests: /? and -? as the first word of the command tail show
// the usage text and change nothing; everything else is the run's tail.
#include "process/information_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "process/start_outcome.h"

namespace dunrovik {
namespace {

constexpr std::string_view kUsageStart = "Usage: dunrovik [number] [/P]\r\n";

TEST(WindowsInformationRequestTest, SlashAndDashQuestionMarkAnswerAndChangeNothing) {
  for (const char* command_line :
       {"dunrovik /?", "dunrovik -?", "dunrovik.exe /? /P", "dunrovik   /? 250",
        "\"C:\\BBS\\dunrovik.exe\" /?", "\"C:\\BBS\\dunrovik.exe\"/?", "dunrovik\t/?"}) {
    const StartOutcome outcome = StartWith(command_line, SystemInformationRequests());
    const std::string& text = outcome.standard_output;
    EXPECT_TRUE(text.starts_with(kUsageStart)) << command_line;
    EXPECT_NE(text.find("^&H10"), std::string::npos) << command_line;   // cmd's quoting
    EXPECT_NE(text.find("'&H10'"), std::string::npos) << command_line;  // PowerShell's
    EXPECT_NE(text.find("/P"), std::string::npos) << command_line;
    EXPECT_NE(text.find("Exit code"), std::string::npos) << command_line;
    EXPECT_TRUE(text.ends_with("\r\n")) << command_line;
    EXPECT_EQ(outcome.exit_code, 0u) << command_line;
    EXPECT_EQ(outcome.data_file, kDataFileBefore) << command_line;
    EXPECT_TRUE(outcome.file_calls.empty()) << command_line;
    EXPECT_TRUE(outcome.console_calls.empty()) << command_line;
  }
}

// The information options of other systems and words that only look like a request are command
// tails with their documented meaning.
TEST(WindowsInformationRequestTest, NearMissesAreCommandTails) {
  const struct {
    const char* command_line;
    uint8_t count;
  } kCases[] = {
      {"dunrovik --help", 0}, {"dunrovik --version", 0}, {"dunrovik -h", 0},
      {"dunrovik -V", 0},     {"dunrovik help", 0},      {"dunrovik /??", 0},
      {"dunrovik /?x", 0},    {"dunrovik 5 /?", 5},      {"dunrovik /P /?", 0},
  };
  for (const auto& c : kCases) {
    const StartOutcome outcome = StartWith(c.command_line, SystemInformationRequests());
    EXPECT_EQ(outcome.standard_output, "") << c.command_line;
    EXPECT_EQ(outcome.exit_code, 0u) << c.command_line;
    EXPECT_EQ(outcome.data_file, DataFileWithCount(c.count)) << c.command_line;
  }
}

}  // namespace
}  // namespace dunrovik
