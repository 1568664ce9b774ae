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

// Blocking again: a regular file never blocks, and the callers' reads expect whole counts.
// F_SETFL replaces every status flag; of those the open set, only O_APPEND may stay.
void ClearNonBlocking(int descriptor, int flags) { fcntl(descriptor, F_SETFL, flags & O_APPEND); }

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
  ClearNonBlocking(file.descriptor, flags);
  return {file, 0};
}

}  // namespace kvasdorn::dos::posix
