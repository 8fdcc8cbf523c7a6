#include "platform/posix/terminal_state.h"

namespace dunrovik {
namespace {

// Constant-initialised: no guard, no constructor that a handler could run before.
constinit TerminalState state;

}  // namespace

TerminalState& TheTerminal() {
  return state;
}

Resumed TakeResumed() {
  if (!state.resumed) return Resumed::kNo;
  state.resumed = 0;
  return state.at_fresh_row ? Resumed::kAtFreshRow : Resumed::kWhereLeft;
}

void NoteResized() {
  state.resized = 1;
}

bool TakeResized() {
  if (!state.resized) return false;
  state.resized = 0;
  return true;
}

}  // namespace dunrovik
