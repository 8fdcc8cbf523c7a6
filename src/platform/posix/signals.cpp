#include "platform/posix/signals.h"

#include <signal.h>

namespace dunrovik {

void IgnoreSignal(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace dunrovik
