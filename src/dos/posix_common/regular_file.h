// DOS files are regular files: the one way both POSIX programs open a host file that a
// DOS name led to, so that neither reads, writes or waits on a device, FIFO or socket.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "dos/dos.h"
#include "dos/posix_common/errno_mapping.h"

namespace kvasdorn::dos::posix {

// What the caller's own lstat of the path found just before, so that the open need not
// look again: only a link, or a path nobody looked at, must be followed first.
enum class EntrySeen { NotLooked, RegularFile, NoEntry };

// What an lstat's result tells an open.
EntrySeen SeenAs(bool exists, const struct stat& status);

struct RegularFile {
  int descriptor = -1;
  struct stat status {};  // the open file's, as fstat gave it
};

// Opens `host_path` with `flags` (O_CLOEXEC and O_NONBLOCK are added; O_TRUNC is the
// caller's to do once it has looked at the file) and `mode` for a new file. Anything but a
// regular file, also through a symbolic link, is refused as DOS refuses a directory:
// access denied, without blocking on it. Returns the file, or the DOS error of the refusal.
Outcome<RegularFile> OpenRegularFile(const std::string& host_path, int flags, mode_t mode,
                                     ErrnoContext context, EntrySeen seen = EntrySeen::NotLooked);

// Whether a read or write on `descriptor` that failed with `host_error` is to be made
// again: after an interruption, or where a regular file opened above answered EAGAIN, once
// the descriptor blocks. A pipe or terminal that does not block keeps its flag and its error.
bool CallAgain(int descriptor, int host_error);

}  // namespace kvasdorn::dos::posix
