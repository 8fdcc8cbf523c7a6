// The tool's run: banner, existence test, argument, read-and-replace of the caller count, reports,
// error trap, pause and termination line, ending the process with the result code.
#pragma once

#include "console/console.h"
#include "errors/error_state.h"
#include "platform/file_port.h"
#include "platform/process_port.h"
#include "text/command_tail.h"

namespace dunrovik {

inline constexpr std::string_view kBannerText = " Dunrovik v1.0.G ";
inline constexpr std::string_view kNoticeText = "- sets the caller count in MYSTIC.DAT";
// What the information requests print: the banner without its framing blanks (the start of the
// version line), the usage text of Linux and the short one of Windows (with its own line ends).
inline constexpr std::string_view kVersionText = kBannerText.substr(1, kBannerText.size() - 2);
inline constexpr std::string_view kLinuxUsageText =
    "Usage: dunrovik [number] [/P]\n"
    "Shows the caller count kept in MYSTIC.DAT of the current directory and\n"
    "replaces it with the number at the start of the command line (zero when there\n"
    "is none).\n"
    "  number         decimal (250, 2.5e2) or with a radix prefix: &H10, &O17, &B101\n"
    "                 Quote those for the shell, '&H10': unquoted, the shell takes &\n"
    "                 for itself and the count is reset to zero.\n"
    "  /P             wait for a line ended by Enter before the tool ends\n"
    "  -h, --help     show this text and exit (also -? and /?)\n"
    "  -V, --version  show the version and exit\n"
    "A first word of -h, --help, -?, /?, -V or --version changes nothing.\n"
    "To see the count without changing it: od -An -td4 -j9 -N4 MYSTIC.DAT\n"
    "Exit status: 0 the count was updated, 2 MYSTIC.DAT is missing, 5 to 76 the\n"
    "update failed (the error number), 255 a fatal system failure.\n";
inline constexpr std::string_view kWindowsUsageText =
    "Usage: dunrovik [number] [/P]\r\n"
    "Shows the caller count kept in MYSTIC.DAT of the current folder and replaces\r\n"
    "it with the number at the start of the command line (zero when there is none).\r\n"
    "  number  decimal (250, 2.5e2) or with a radix prefix: &H10, &O17, &B101.\r\n"
    "          Type ^&H10 in cmd, '&H10' in PowerShell: unquoted, the shell takes\r\n"
    "          & for itself and the count is reset to zero.\r\n"
    "  /P      wait for Enter before the tool ends\r\n"
    "  /?      show this text; nothing is changed\r\n"
    "Exit code: 0 the count was updated, 2 MYSTIC.DAT is missing, 5 to 76 the\r\n"
    "update failed (the error number), 255 a fatal system failure.\r\n";

// After this many entries of the error trap in one run, the trap disarms itself before it goes on:
// a failure that recurs on every pass (storage that never comes back) is then only recorded, so
// the run still reaches its end instead of reporting and pausing over and over.
inline constexpr int kTrapEntryLimit = 3;

struct RunContext {
  ConsoleContext& console;
  FilePort& files;
  ProcessPort& process;
  const TailStart& tail;
  ErrorState& errors;
};

// Runs the tool once. It ends the process through process end (or at once on a fatal error) and
// so never returns on a real process port; with a test fake it returns once the process "ended".
void RunSequence(RunContext run);

}  // namespace dunrovik
