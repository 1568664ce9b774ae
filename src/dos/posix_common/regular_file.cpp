// Opening only regular files: looked at before the open, so that a device is never
// opened at all, and again through the descriptor, so that nothing swapped in between
// gets through.
#include "dos/posix_common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kvasdorn::dos::posix {

namespace {

// A FIFO opened for writing with nobody reading it answers ENXIO instead of waiting.
bool RefusedForWhatItIs(int host_error) { return host_error == ENXIO; }

bool IsRegularDescriptor(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// Blocking again: a regular file never blocks, and the callers' reads expect whole counts.
void ClearNonBlocking(int descriptor) {
  const int status_flags = fcntl(descriptor, F_GETFL);
  if (status_flags >= 0) fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK);
}

}  // namespace

bool IsNonRegular(const std::string& host_path) {
  struct stat status {};
  return stat(host_path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

Outcome<int> OpenRegularFile(const std::string& host_path, int flags, mode_t mode,
                             ErrnoContext context) {
  if (IsNonRegular(host_path)) return {-1, kAccessDenied};
  const int descriptor =
      open(host_path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (descriptor < 0) {
    const int host_error = errno;
    if (RefusedForWhatItIs(host_error)) return {-1, kAccessDenied};
    return {-1, DosErrorFromErrno(host_error, context)};
  }
  if (!IsRegularDescriptor(descriptor)) {
    close(descriptor);
    return {-1, kAccessDenied};
  }
  ClearNonBlocking(descriptor);
  return {descriptor, 0};
}

}  // namespace kvasdorn::dos::posix
