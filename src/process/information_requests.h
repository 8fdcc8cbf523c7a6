// The requests a command tail's first word may make instead of a run: help, version, show.
#pragma once

#include <string_view>

namespace dunrovik {

enum class Request { kRun, kUsage, kVersion, kShow };

// What the first word of `tail` (blanks and tabs before it skipped, up to the next blank or tab)
// asks for, the same in every build:
// - usage: -h, --help, -?, -help, or /?, /h, /help;
// - version: -V, -v, --version, or /v;
// - show: --show, -s, or /s.
// The dash forms count only exactly so, the slash forms in any letter case. Every other tail is
// the run's (kRun), near misses too (help, -hx, /??, /P).
Request RequestOf(std::string_view tail);

}  // namespace dunrovik
