// Both programs ignore the two signals a write can raise: a reader that has gone away
// (SIGPIPE) and a file-size limit (SIGXFSZ). The write then fails instead, with EPIPE or
// EFBIG (a full disk to DOS), which each program already handles, instead of ending the
// process half way. A child started by either gets the defaults back.
#pragma once

namespace kvasdorn::dos::posix {

void IgnoreWriteSignals();

}  // namespace kvasdorn::dos::posix
