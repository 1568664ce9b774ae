// Ignoring SIGPIPE and SIGXFSZ for the process.
#include "dos/posix_common/write_signals.h"

#include <signal.h>

namespace kvasdorn::dos::posix {

void IgnoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace kvasdorn::dos::posix
