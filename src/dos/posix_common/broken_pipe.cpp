// Ignoring SIGPIPE for the process.
#include "dos/posix_common/broken_pipe.h"

#include <signal.h>

namespace kvasdorn::dos::posix {

void IgnoreBrokenPipe() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace kvasdorn::dos::posix
