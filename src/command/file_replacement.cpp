// COPY's replace. Normally atomic: a temporary file beside the target, written, flushed
// and renamed over it, so that a reader sees the old file or the new one, never a part.
// Where a rename would lose what the sysop set up (other hard links) or cannot be done
// (a closed directory), the file is written in place, as DOS's COPY writes it.
#include "command/file_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "command/copy_messages.h"
#include "command/temporary_file.h"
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

class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  ~OpenFile() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int descriptor() const { return descriptor_; }
  // Closes the file, reporting what the close reports (a late full disk, for one).
  int Close() {
    const int closed = close(descriptor_);
    descriptor_ = -1;
    return closed == 0 ? 0 : errno;
  }

 private:
  int descriptor_;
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

std::uint16_t FileError(int host_error) {
  return DosErrorFromErrno(host_error, ErrnoContext::kFile);
}

std::uint16_t WriteError(int host_error) {
  if (dos::posix::IsFullDisk(host_error)) return kDiskFull;
  return FileError(host_error);
}

std::uint16_t WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = write(descriptor, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return WriteError(errno);
    if (put == 0) return kDiskFull;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

std::uint16_t CopyBytes(int source, int target) {
  std::array<std::uint8_t, kCopyBlockBytes> block;
  for (;;) {
    const ssize_t got = read(source, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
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
std::uint16_t ApplyAttributes(int descriptor, const Attributes& attributes) {
  if (attributes.owner) {
    const auto [owner, group] = *attributes.owner;
    if (fchown(descriptor, owner, group) != 0) {
      [[maybe_unused]] const int ignored = fchown(descriptor, kUnchangedOwner, group);
    }
  }
  if (fchmod(descriptor, attributes.mode) != 0) return FileError(errno);
  return 0;
}

// A file system that cannot flush has nothing to lose by it.
std::uint16_t Flush(int descriptor) {
  if (fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return WriteError(errno);
}

// The rename is on the disk only once the directory is; nothing is left to undo if not.
// The directory, open anyway, is then rid of what killed copies left in it.
void FlushAndTidyDirectory(const std::string& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  RemoveStaleTemporaries(descriptor);
}

// An unnamed file gets its name only once its bytes are on the disk, so that a copy
// killed before then leaves nothing named.
std::uint16_t FillTemporary(int source, TemporaryFile& temporary, const Attributes& attributes) {
  if (std::uint16_t failed = CopyBytes(source, temporary.descriptor())) return failed;
  if (std::uint16_t failed = ApplyAttributes(temporary.descriptor(), attributes)) return failed;
  if (std::uint16_t failed = Flush(temporary.descriptor())) return failed;
  if (int named = temporary.Name(); named != 0) {
    return DosErrorFromErrno(named, ErrnoContext::kCreatingFile);
  }
  if (int closed = temporary.Close(); closed != 0) return WriteError(closed);
  return 0;
}

std::uint16_t ReplaceAtomically(int source, const LinkTarget& target, TemporaryFile& temporary,
                                const std::string& directory) {
  if (std::uint16_t failed = FillTemporary(source, temporary, AttributesFor(target))) {
    return failed;
  }
  if (rename(temporary.path().c_str(), target.path.c_str()) != 0) return FileError(errno);
  temporary.MarkRenamed();
  FlushAndTidyDirectory(directory);
  return 0;
}

// What the new contents need beyond the old is taken from the disk before a byte of the
// file changes, so that a full disk refuses the copy and leaves the file as it was.
std::uint16_t ReserveRoom(int source, int descriptor, off_t old_size) {
#ifdef FALLOC_FL_KEEP_SIZE
  struct stat status {};
  if (fstat(source, &status) != 0) return 0;
  const off_t new_size = status.st_size - lseek(source, 0, SEEK_CUR);
  if (new_size <= old_size) return 0;
  if (fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, new_size) == 0) return 0;
  if (dos::posix::IsFullDisk(errno)) return kDiskFull;
#else
  static_cast<void>(source);
  static_cast<void>(descriptor);
  static_cast<void>(old_size);
#endif
  return 0;  // a file system that cannot reserve room is written as it comes
}

// Every name of the file sees the new contents; a reader may see them half written.
std::uint16_t WriteInPlace(int source, const LinkTarget& target) {
  // Whatever took the file's place since it was looked at must not be written or waited on.
  const dos::Outcome<dos::posix::RegularFile> opened = dos::posix::OpenRegularFile(
      target.path, O_WRONLY | O_NOFOLLOW, 0, dos::posix::ErrnoContext::kFile);
  if (opened.Failed()) return opened.error;
  OpenFile file(opened.value.descriptor);
  if (std::uint16_t failed = ReserveRoom(source, file.descriptor(), target.status.st_size)) {
    return failed;
  }
  if (std::uint16_t failed = CopyBytes(source, file.descriptor())) return failed;
  const off_t written = lseek(file.descriptor(), 0, SEEK_CUR);
  if (written < 0 || ftruncate(file.descriptor(), written) != 0) return WriteError(errno);
  if (std::uint16_t failed = Flush(file.descriptor())) return failed;
  if (int closed = file.Close(); closed != 0) return WriteError(closed);
  return 0;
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
  if (target.exists && target.status.st_nlink > 1) return {WriteInPlace(source, target), {}};
  const std::string directory = dos::posix::HostDirectoryOf(target.path);
  TemporaryFile temporary(directory);
  if (temporary.created()) return {ReplaceAtomically(source, target, temporary, directory), {}};
  // A directory closed to the user does not stop DOS's COPY writing a file they may write.
  if (target.exists) return {WriteInPlace(source, target), {}};
  return {DosErrorFromErrno(temporary.error(), ErrnoContext::kCreatingFile), {}};
}

}  // namespace kvasdorn::command
