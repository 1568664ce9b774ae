// Holding the files the program created: an open file description lock, or flock where
// the system has none, on a duplicate descriptor that the program's close leaves open.
#include "dos/posix/launch_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos.h"
#include "dos/posix_common/errno_mapping.h"

namespace kvasdorn::dos::posix {
namespace {

// Both kinds belong to the open file description, not to the process, so that neither a
// close of another descriptor on the file nor the child interpreter lets go of them.
int LockWithoutWaiting(int descriptor) {
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(descriptor, F_OFD_SETLK, &lock) == 0) return 0;
#else
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return 0;
#endif
  return errno;
}

bool HeldElsewhere(int host_error) {
  return host_error == EAGAIN || host_error == EACCES || host_error == EWOULDBLOCK;
}

}  // namespace

LaunchHold::~LaunchHold() {
  for (const Held& held : held_) close(held.descriptor);
}

std::uint16_t LaunchHold::Take(int descriptor, dev_t device, ino_t inode) {
  for (const Held& held : held_) {
    if (held.device == device && held.inode == inode) return 0;
  }
  const int kept = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return DosErrorFromErrno(errno, ErrnoContext::File);
  const int refused = LockWithoutWaiting(kept);
  if (refused != 0) {
    close(kept);
    if (HeldElsewhere(refused)) return kSharingViolation;
    return 0;  // no locks on this file system (ENOLCK, EINVAL): nothing to hold it with
  }
  held_.push_back({device, inode, kept});
  return 0;
}

}  // namespace kvasdorn::dos::posix
