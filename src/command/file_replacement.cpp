// The atomic replace of COPY: a temporary file beside the destination, written, flushed
// and renamed over it, so that a reader sees the old file or the new one, never a part.
#include "command/file_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "command/copy_messages.h"
#include "dos/posix/errno_mapping.h"

namespace kvasdorn::command {

namespace {

using dos::posix::DosErrorFromErrno;
using dos::posix::ErrnoContext;

constexpr std::string_view kTemporaryPattern = ".kvasdorn-copy-XXXXXX";
constexpr std::size_t kCopyBlockBytes = 64 * 1024;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFileMode = 0666;

// Interrupting the copy must not leave the temporary file behind: the signals that end
// a process from the terminal wait until it is renamed or removed.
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

// Removed again unless it was renamed into place. Where the host can, the file is made
// without a name and named only just before the rename, so that even a copy killed
// outright leaves nothing behind.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& directory) : directory_(directory) {
    if (OpenUnnamed()) return;
    path_ = dos::posix::JoinHostPath(directory, kTemporaryPattern);
    descriptor_ = mkstemp(path_.data());
    if (descriptor_ < 0) error_ = errno;
  }
  ~TemporaryFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!path_.empty() && created() && !renamed_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return error_ == 0; }
  int error() const { return error_; }
  int descriptor() const { return descriptor_; }
  const std::string& path() const { return path_; }
  // Gives an unnamed file its name beside the destination; returns errno or 0.
  int Name() {
    if (!path_.empty()) return 0;
    std::random_device random;
    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
      std::string name(kTemporaryPattern);
      std::string_view letters = kNameLetters;
      for (std::size_t at = name.size() - 6; at < name.size(); ++at) {
        name[at] = letters[random() % letters.size()];
      }
      const std::string path = dos::posix::JoinHostPath(directory_, name);
      if (linkat(AT_FDCWD, ProcessPath().c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        path_ = path;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }
  // Closes the file, reporting what the close reports (a late full disk, for one).
  int Close() {
    const int closed = close(descriptor_);
    descriptor_ = -1;
    return closed == 0 ? 0 : errno;
  }
  void MarkRenamed() { renamed_ = true; }

 private:
  static constexpr int kNamingAttempts = 100;
  static constexpr std::string_view kNameLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

  // The unnamed file is only of use when it can be named again through /proc.
  bool OpenUnnamed() {
#ifdef O_TMPFILE
    descriptor_ = open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor_ < 0) return false;
    if (access(ProcessPath().c_str(), F_OK) == 0) return true;
    close(descriptor_);
    descriptor_ = -1;
#endif
    return false;
  }
  std::string ProcessPath() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

  std::string directory_;
  std::string path_;  // empty while the file has no name
  int descriptor_ = -1;
  int error_ = 0;
  bool renamed_ = false;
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

std::uint16_t WriteError(int host_error) {
  if (dos::posix::IsFullDisk(host_error)) return kDiskFull;
  return DosErrorFromErrno(host_error, ErrnoContext::kFile);
}

std::uint16_t AttributesFor(const dos::posix::HostName& destination, Attributes& attributes) {
  if (!destination.exists) {
    attributes.mode = DefaultMode();
    return 0;
  }
  struct stat status {};
  if (stat(destination.path.c_str(), &status) != 0) {
    return DosErrorFromErrno(errno, ErrnoContext::kFile);
  }
  // Renaming needs only the directory; DOS would still refuse a file it may not write.
  if (access(destination.path.c_str(), W_OK) != 0) {
    return DosErrorFromErrno(errno, ErrnoContext::kFile);
  }
  attributes.mode = status.st_mode & kPermissionBits;
  attributes.owner = std::make_pair(status.st_uid, status.st_gid);
  return 0;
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
    if (got < 0) return DosErrorFromErrno(errno, ErrnoContext::kFile);
    if (got == 0) return 0;
    if (std::uint16_t failed = WriteAll(target, block.data(), static_cast<std::size_t>(got))) {
      return failed;
    }
  }
}

// Owner first: changing it may clear the set-user-ID bits that the mode then restores.
std::uint16_t ApplyAttributes(int descriptor, const Attributes& attributes) {
  if (attributes.owner) {
    [[maybe_unused]] const int ignored =
        fchown(descriptor, attributes.owner->first, attributes.owner->second);
  }
  if (fchmod(descriptor, attributes.mode) != 0) {
    return DosErrorFromErrno(errno, ErrnoContext::kFile);
  }
  return 0;
}

// A file system that cannot flush has nothing to lose by it.
std::uint16_t Flush(int descriptor) {
  if (fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return WriteError(errno);
}

// The rename is on the disk only once the directory is; nothing is left to undo if not.
void FlushDirectory(const std::string& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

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

}  // namespace

std::uint16_t ReplaceFile(int source, const dos::posix::HostName& destination) {
  Attributes attributes;
  if (std::uint16_t failed = AttributesFor(destination, attributes)) return failed;
  const std::string directory = dos::posix::HostDirectoryOf(destination.path);
  HeldSignals held;
  TemporaryFile temporary(directory);
  if (!temporary.created()) {
    return DosErrorFromErrno(temporary.error(), ErrnoContext::kCreatingFile);
  }
  if (std::uint16_t failed = FillTemporary(source, temporary, attributes)) return failed;
  if (rename(temporary.path().c_str(), destination.path.c_str()) != 0) {
    return DosErrorFromErrno(errno, ErrnoContext::kFile);
  }
  temporary.MarkRenamed();
  FlushDirectory(directory);
  return 0;
}

}  // namespace kvasdorn::command
