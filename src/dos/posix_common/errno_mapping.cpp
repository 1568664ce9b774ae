// The errno table of this host: every refused call goes through here, so the program
// sees the same DOS error for the same cause wherever it comes from.
#include "dos/posix_common/errno_mapping.h"

#include <cerrno>

#include "dos/dos.h"

namespace kvasdorn::dos::posix {

namespace {

std::uint16_t ErrorForStart(int host_error) {
  switch (host_error) {
    case E2BIG:
      return kBadEnvironment;
    case ENOEXEC:
      return kBadFormat;
    case EAGAIN:
      return kInsufficientMemory;
    default:
      return DosErrorFromErrno(host_error, ErrnoContext::File);
  }
}

}  // namespace

std::uint16_t DosErrorFromErrno(int host_error, ErrnoContext context) {
  if (context == ErrnoContext::StartingProgram) return ErrorForStart(host_error);
  switch (host_error) {
    case ENOENT:
      return context == ErrnoContext::File ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return context == ErrnoContext::CreatingFile ? kAccessDenied : kGeneralFailure;
    case EROFS:
      return kWriteProtected;
    case EBUSY:
    case ETXTBSY:
      return kSharingViolation;
    case EEXIST:
      return kFileExists;
    case ENOMEM:
      return kInsufficientMemory;
    default:
      return kGeneralFailure;
  }
}

bool IsFullDisk(int host_error) {
  return host_error == ENOSPC || host_error == EDQUOT || host_error == EFBIG;
}

}  // namespace kvasdorn::dos::posix
