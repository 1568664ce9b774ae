// DOS files are regular files: the one way both POSIX programs open a host file that a
// DOS name led to, so that neither reads, writes or waits on a device, FIFO or socket.
#pragma once

#include <sys/types.h>

#include <string>

#include "dos/dos.h"
#include "dos/posix_common/errno_mapping.h"

namespace kvasdorn::dos::posix {

// True when `host_path` leads, also through symbolic links, to an entry that is no
// regular file (a directory, a device, a FIFO, a socket).
bool IsNonRegular(const std::string& host_path);

// Opens `host_path` with `flags` (O_CLOEXEC is added; O_TRUNC is the caller's to do once
// it has looked at the file) and `mode` for a new file. Anything but a regular file, also
// through a symbolic link, is refused as DOS refuses a directory: access denied, without
// blocking on it. Returns the descriptor, or the DOS error of the refusal.
Outcome<int> OpenRegularFile(const std::string& host_path, int flags, mode_t mode,
                             ErrnoContext context);

}  // namespace kvasdorn::dos::posix
