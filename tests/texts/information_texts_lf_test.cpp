// The Linux build's information texts: LF line ends, the shell's quoting, every request named.
#include "texts/information_texts.h"

#include <gtest/gtest.h>

#include "texts/text_lines.h"

namespace dunrovik {
namespace {

// The LF counterpart of the CR LF check: same banner and package text, with the line end also
// compared on its own because other output can use it separately from these texts.
TEST(InformationTextsTest, VersionIsTheBannersNameAndVersionThenThePackages) {
  EXPECT_EQ(SystemInformationTexts().version, "Dunrovik v1.0.G (package 1.0.0)\n");
  EXPECT_EQ(SystemInformationTexts().line_end, "\n");
}

TEST(InformationTextsTest, UsageFitsAnEightyColumnTerminalInLfLines) {
  bool whole = false;
  const auto lines = LinesOf(SystemInformationTexts().usage, "\n", &whole);
  // False as well when a stray CR is left in a cut line, so a usage text with CR LF ends fails
  // here although it ends with "\n".
  EXPECT_TRUE(whole);
  // Stops the test on an empty usage, since front() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Usage: dunrovik [number] [/P]");
  for (const std::string& line : lines) EXPECT_LT(line.size(), 80u) << line;
}

TEST(InformationTextsTest, UsageNamesEveryRequestAndTheShellsQuoting) {
  const std::string usage(SystemInformationTexts().usage);
  for (const char* part :
       {"-s, --show", "(also /s)", "-h, --help", "-?, -help, /?, /h, /help", "-V, --version",
        "(also -v, /v)", "any case", "'&H10'", "above 2147483647 gives 0",
        "2 MYSTIC.DAT is missing", "255 a fatal system failure."}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace dunrovik
