// Ignoring SIGXFSZ for the process.
#include "dos/posix_common/file_size_signal.h"

#include <signal.h>

namespace kvasdorn::dos::posix {

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace kvasdorn::dos::posix
