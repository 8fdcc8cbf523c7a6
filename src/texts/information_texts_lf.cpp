// The information texts of the Linux build: LF line ends, quoting as the POSIX shells want it.
#include "texts/information_texts.h"

#include "tool/run_sequence.h"

namespace dunrovik {
namespace {

// Unquoted, a POSIX shell reads "dunrovik &H10" as dunrovik started in the background, followed by
// a command H10. The tool then sees an empty tail, skips the conversion and writes 0, which is the
// reset the text warns of.
constexpr std::string_view kUsage =
    "Usage: dunrovik [number] [/P]\n"
    "       dunrovik --show\n"
    "Sets the caller count kept in MYSTIC.DAT of the current directory to the\n"
    "number at the start of the command line (zero when there is none) and shows\n"
    "the old one.\n"
    "  number         decimal (250, 2.5e2) or with a radix prefix: &H10, &O17, &B101\n"
    "                 Quote those for the shell, '&H10': unquoted, the shell takes &\n"
    "                 for itself and the count is reset to zero. A negative number\n"
    "                 or one above 2147483647 gives 0.\n"
    "  /P             wait for a line ended by Enter before the tool ends\n"
    "  -s, --show     print the count and change nothing (also /s)\n"
    "  -h, --help     show this text and exit (also -?, -help, /?, /h, /help)\n"
    "  -V, --version  show the version and exit (also -v, /v)\n"
    "Requests change nothing; the slash forms may be written in any case.\n"
    "Exit status: 0 done, 2 MYSTIC.DAT is missing, 5 to 76 the file could not be\n"
    "read or updated (the error number), 255 a fatal system failure.\n";

// The package version is pasted in as a literal, so the macro has to carry its own quotes.
constexpr std::string_view kVersion = "Dunrovik v1.0.G (package " DUNROVIK_PACKAGE_VERSION ")\n";
// Ties the literal above to the banner: both must start with the same name and version.
static_assert(kVersion.starts_with(kVersionText));

}  // namespace

// Shares its signature with the CR LF definition, so linking both into one program would define it
// twice.
InformationTexts SystemInformationTexts() {
  return {kUsage, kVersion, "\n"};
}

}  // namespace dunrovik
