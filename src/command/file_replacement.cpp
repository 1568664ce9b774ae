// COPY's replace. Normally atomic: a temporary file beside the target, written, flushed
// and renamed over it, so that a reader sees the old file or the new one, never a part.
// Where a rename would lose what the sysop set up (other hard links, an ACL the new file
// cannot take) or is refused (a closed directory, a sticky one and a file of another
// owner, a file mounted over its name), the file is written in place, as DOS's COPY
// writes it.
#include "command/file_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "command/extended_attributes.h"
#include "command/file_writes.h"
#include "command/in_place_write.h"
#include "command/temporary_file.h"
#include "dos/posix_common/dos_names.h"
#include "dos/posix_common/errno_mapping.h"
#include "dos/posix_common/regular_file.h"

namespace kvasdorn::command {

namespace {

using dos::posix::DosErrorFromErrno;
using dos::posix::ErrnoContext;

constexpr std::size_t kCopyBlockBytes = 64 * 1024;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFileMode = 0666;
constexpr uid_t kUnchangedOwner = static_cast<uid_t>(-1);

// Interrupting the copy must not leave the temporary file behind, nor a file written in
// place half done: the signals that end a process from the terminal wait until it is over.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

struct Attributes {
  mode_t mode = 0;
  std::optional<std::pair<uid_t, gid_t>> owner;
};

mode_t DefaultMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return kNewFileMode & ~mask;
}

Attributes AttributesFor(const LinkTarget& target) {
  if (!target.exists) return {DefaultMode(), std::nullopt};
  return {target.status.st_mode & kPermissionBits,
          std::make_pair(target.status.st_uid, target.status.st_gid)};
}

std::uint16_t CopyBytes(int source, int target) {
  std::array<std::uint8_t, kCopyBlockBytes> block;
  for (;;) {
    const ssize_t got = read(source, block.data(), block.size());
    if (got < 0 && dos::posix::CallAgain(source, errno)) continue;
    if (got < 0) return FileError(errno);
    if (got == 0) return 0;
    if (std::uint16_t failed = WriteAll(target, block.data(), static_cast<std::size_t>(got))) {
      return failed;
    }
  }
}

// Owner first: changing it may clear the set-user-ID bits that the mode then restores.
// A user who may not give the file away may still keep its group, when it is one of
// theirs; one call for both would drop the group with the owner.
void ApplyOwner(int descriptor, const Attributes& attributes) {
  if (!attributes.owner) return;
  const auto [owner, group] = *attributes.owner;
  if (fchown(descriptor, owner, group) != 0) {
    [[maybe_unused]] const int ignored = fchown(descriptor, kUnchangedOwner, group);
  }
}

// The rename is on the disk only once the directory is; nothing is left to undo if not.
// The directory, open anyway, is then rid of what killed copies left in it.
void FlushAndTidyDirectory(const std::string& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  RemoveStaleTemporaries(descriptor);
  close(descriptor);
}

// How a replace by rename ended: done, refused with a DOS error, or to be written in
// place after all.
struct Attempt {
  std::uint16_t dos_error = 0;
  bool in_place = false;
};

constexpr Attempt kWriteInPlace = {0, true};

// The extended attributes go on while the file is still the user's to change; the mode
// comes last, as the new file's writes may have cleared its set-ID bits. An unnamed file
// gets its name only once its bytes are on the disk, so that a copy killed before then
// leaves nothing named.
Attempt FillTemporary(int source, TemporaryFile& temporary, const LinkTarget& target) {
  const int descriptor = temporary.descriptor();
  const Attributes attributes = AttributesFor(target);
  if (std::uint16_t failed = CopyBytes(source, descriptor)) return {failed};
  ApplyOwner(descriptor, attributes);
  if (target.exists && !CopyExtendedAttributes(target.path, descriptor)) return kWriteInPlace;
  if (fchmod(descriptor, attributes.mode) != 0) return {FileError(errno)};
  if (std::uint16_t failed = Flush(descriptor)) return {failed};
  if (int named = temporary.Name(); named != 0) {
    return {DosErrorFromErrno(named, ErrnoContext::CreatingFile)};
  }
  if (int closed = temporary.Close(); closed != 0) return {WriteError(closed)};
  return {};
}

// Refused for the file, not for the copy: a sticky directory and a file of another
// owner, or a file mounted over its name (a door file bound into a container).
bool RenameRefusedForTheFile(int host_error) {
  return host_error == EPERM || host_error == EACCES || host_error == EBUSY;
}

Attempt ReplaceAtomically(int source, const LinkTarget& target, TemporaryFile& temporary,
                          const std::string& directory) {
  const Attempt filled = FillTemporary(source, temporary, target);
  if (filled.dos_error != 0 || filled.in_place) return filled;
  if (rename(temporary.path().c_str(), target.path.c_str()) != 0) {
    const int refused = errno;
    if (target.exists && RenameRefusedForTheFile(refused)) return kWriteInPlace;
    return {FileError(refused)};
  }
  temporary.MarkRenamed();
  FlushAndTidyDirectory(directory);
  return {};
}

std::uint16_t CheckExistingTarget(const LinkTarget& target) {
  if (!S_ISREG(target.status.st_mode)) return dos::kAccessDenied;
  // Renaming needs only the directory; DOS would still refuse a file it may not write.
  if (access(target.path.c_str(), W_OK) != 0) return FileError(errno);
  return 0;
}

}  // namespace

Replacement ReplaceFile(int source, const LinkTarget& target) {
  if (target.host_error != 0) return {FileError(target.host_error), {}};
  if (!target.exists && target.through_link) return {0, target.path};
  if (target.exists) {
    if (std::uint16_t refused = CheckExistingTarget(target)) return {refused, {}};
  }
  HeldSignals held;
  // Where the copy starts again should the file be written in place after all: the
  // source, just opened, has not been read.
  constexpr off_t source_start = 0;
  if (target.exists && target.status.st_nlink > 1) {
    return {WriteInPlace(source, source_start, target), {}};
  }
  const std::string directory = dos::posix::HostDirectoryOf(target.path);
  // A file without a name that the host turns out to have no way to name (an older
  // kernel, no /proc) gives way to one named from the start, and the copy starts again.
  for (const TemporaryFile::Kind kind :
       {TemporaryFile::Kind::MaybeUnnamed, TemporaryFile::Kind::Named}) {
    TemporaryFile temporary(directory, kind);
    if (!temporary.created()) {
      if (!target.exists) {
        return {DosErrorFromErrno(temporary.error(), ErrnoContext::CreatingFile), {}};
      }
      break;
    }
    const Attempt attempt = ReplaceAtomically(source, target, temporary, directory);
    if (!temporary.unnameable()) {
      if (!attempt.in_place) return {attempt.dos_error, {}};
      break;
    }
    if (lseek(source, source_start, SEEK_SET) < 0) return {FileError(errno), {}};
  }
  // A directory closed to the user does not stop DOS's COPY writing a file they may
  // write. The temporary file went first, and gave back its room.
  return {WriteInPlace(source, source_start, target), {}};
}

}  // namespace kvasdorn::command
