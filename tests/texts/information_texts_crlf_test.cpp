// The Windows build's information texts: CR LF line ends, cmd's and PowerShell's quoting, every
// request named.
#include "texts/information_texts.h"

#include <gtest/gtest.h>

#include "texts/text_lines.h"

namespace dunrovik {
namespace {

TEST(InformationTextsTest, VersionIsTheBannersNameAndVersionThenThePackages) {
  EXPECT_EQ(SystemInformationTexts().version, "Dunrovik v1.0.G (package 1.0.0)\r\n");
  EXPECT_EQ(SystemInformationTexts().line_end, "\r\n");
}

// A line of 80 characters would leave an empty row behind it on an 80-column console.
TEST(InformationTextsTest, UsageFitsAnEightyColumnConsoleInCrLfLines) {
  bool whole = false;
  const auto lines = LinesOf(SystemInformationTexts().usage, "\r\n", &whole);
  EXPECT_TRUE(whole);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Usage: dunrovik [number] [/P]");
  for (const std::string& line : lines) EXPECT_LT(line.size(), 80u) << line;
}

TEST(InformationTextsTest, UsageNamesEveryRequestAndTheShellsQuoting) {
  const std::string usage(SystemInformationTexts().usage);
  for (const char* part :
       {"/S ", "(also -s, --show)", "/? ", "(also /H, /HELP, -?, -h, -help, --help)", "/V ",
        "(also -v, -V, --version)", "any case", "^&H10 in cmd", "'&H10' in PowerShell",
        "above 2147483647 gives 0", "2 MYSTIC.DAT is missing", "255 a fatal system failure."}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace dunrovik
