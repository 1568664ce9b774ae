// Both programs ignore SIGXFSZ: a write past the file-size limit then fails with EFBIG,
// which each program takes for a full disk, instead of ending it half way.
#pragma once

namespace kvasdorn::dos::posix {

void IgnoreFileSizeSignal();

}  // namespace kvasdorn::dos::posix
