// Both programs ignore SIGPIPE: a reader that has gone away makes a write fail, which
// each program already handles, instead of ending it.
#pragma once

namespace kvasdorn::dos::posix {

void IgnoreBrokenPipe();

}  // namespace kvasdorn::dos::posix
