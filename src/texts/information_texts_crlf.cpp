// The information texts of the Windows build: CR LF line ends, quoting for cmd and PowerShell.
#include "texts/information_texts.h"

#include "tool/run_sequence.h"

namespace dunrovik {
namespace {

// The limits stated here follow from the run: 3000000000 lies outside int32_t, so RoundToInt32
// gives INT32_MIN, and the clamp turns that into 0 just as it does a negative number. Keep the
// wording in step with that code.
constexpr std::string_view kUsage =
    "Usage: dunrovik [number] [/P]\r\n"
    "       dunrovik /S\r\n"
    "Sets the caller count kept in MYSTIC.DAT of the current folder to the number\r\n"
    "at the start of the command line (zero when there is none) and shows the old\r\n"
    "one.\r\n"
    "  number  decimal (250, 2.5e2) or with a radix prefix: &H10, &O17, &B101.\r\n"
    "          Type ^&H10 in cmd, '&H10' in PowerShell: unquoted, the shell takes\r\n"
    "          & for itself and the count is reset to zero. A negative number or\r\n"
    "          one above 2147483647 gives 0.\r\n"
    "  /P      wait for Enter before the tool ends\r\n"
    "  /S      print the count and change nothing (also -s, --show)\r\n"
    "  /?      show this text (also /H, /HELP, -?, -h, -help, --help)\r\n"
    "  /V      show the version (also -v, -V, --version)\r\n"
    "Requests change nothing; the slash forms may be written in any case.\r\n"
    "Exit code: 0 done, 2 MYSTIC.DAT is missing, 5 to 76 the file could not be\r\n"
    "read or updated (the error number), 255 a fatal system failure.\r\n";

// Adjacent literals are joined at compile time, so DUNROVIK_PACKAGE_VERSION must expand to a
// string literal.
constexpr std::string_view kVersion = "Dunrovik v1.0.G (package " DUNROVIK_PACKAGE_VERSION ")\r\n";
// Stops the build when the banner's version text changes and this line does not.
static_assert(kVersion.starts_with(kVersionText));

}  // namespace

InformationTexts SystemInformationTexts() {
  // The views point at string literals and stay valid for the whole run.
  return {kUsage, kVersion, "\r\n"};
}

}  // namespace dunrovik
