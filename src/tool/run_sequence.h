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
// The name and version that the banner frames in blanks, which the version text starts with.
inline constexpr std::string_view kVersionText = kBannerText.substr(1, kBannerText.size() - 2);
// The report of a missing data file, as the run shows it and the show request prints it.
inline constexpr std::string_view kNotFoundText = "*** Error: File .\\Mystic.Dat not found";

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
