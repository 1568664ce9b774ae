// Opening only regular files: looked at before the open (by the caller's own lookup where
// it found a regular file or nothing, else here), so that a device is never opened at
// all, and again through the descriptor, so that nothing swapped in between gets through.
#include "dos/posix_common/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kvasdorn::dos::posix {

namespace {

// A FIFO opened for writing with nobody reading it answers ENXIO instead of waiting.
bool RefusedForWhatItIs(int host_error) { return host_error == ENXIO; }

bool LeadsToNonRegular(const std::string& host_path, EntrySeen seen) {
  if (seen != EntrySeen::NotLooked) return false;
  struct stat status {};
  return stat(host_path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

}  // namespace

EntrySeen SeenAs(bool exists, const struct stat& status) {
  if (!exists) return EntrySeen::NoEntry;
  return S_ISREG(status.st_mode) ? EntrySeen::RegularFile : EntrySeen::NotLooked;
}

Outcome<RegularFile> OpenRegularFile(const std::string& host_path, int flags, mode_t mode,
                                     ErrnoContext context, EntrySeen seen) {
  if (LeadsToNonRegular(host_path, seen)) return {{}, kAccessDenied};
  flags = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  RegularFile file{open(host_path.c_str(), flags, mode), {}};
  if (file.descriptor < 0) {
    const int host_error = errno;
    if (RefusedForWhatItIs(host_error)) return {{}, kAccessDenied};
    return {{}, DosErrorFromErrno(host_error, context)};
  }
  if (fstat(file.descriptor, &file.status) != 0 || !S_ISREG(file.status.st_mode)) {
    close(file.descriptor);
    return {{}, kAccessDenied};
  }
  return {file, 0};
}

// The flag stays after the open: a regular file does not block, and the few file systems
// that heed the flag anyway tell so with EAGAIN, the one time it is cleared.
bool CallAgain(int descriptor, int host_error) {
  if (host_error == EINTR) return true;
  if (host_error != EAGAIN && host_error != EWOULDBLOCK) return false;
  const int flags = fcntl(descriptor, F_GETFL);
  struct stat status {};
  const bool again = flags >= 0 && (flags & O_NONBLOCK) != 0 && fstat(descriptor, &status) == 0 &&
                     S_ISREG(status.st_mode) &&
                     fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
  errno = host_error;  // the caller's to report where the call is not made again
  return again;
}

}  // namespace kvasdorn::dos::posix
