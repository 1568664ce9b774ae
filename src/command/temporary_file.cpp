// A temporary file beside the destination, unnamed where the host allows, and the
// clean-up of the named ones that killed copies leave.
#include "command/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>
#include <string_view>

#include "dos/posix_common/dos_names.h"

namespace kvasdorn::command {

namespace {

constexpr std::string_view kTemporaryPrefix = ".kvasdorn-copy-";
constexpr std::string_view kTemporaryPattern = ".kvasdorn-copy-XXXXXX";
constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNamingAttempts = 100;
constexpr mode_t kOwnerOnly = 0600;
// A live copy names its file after the last write and renames it at once; one that has
// kept the name this long after its last write is gone. Far longer than any flush.
constexpr std::time_t kStaleAfterSeconds = 60 * 60;

bool HasTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kRandomLetters) return false;
  if (!name.starts_with(kTemporaryPrefix)) return false;
  return name.substr(kTemporaryPrefix.size()).find_first_not_of(kNameLetters) ==
         std::string_view::npos;
}

bool IsStaleTemporaryOfOurs(int directory, const char* name, std::time_t now) {
  struct stat status {};
  if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         status.st_mtime + kStaleAfterSeconds < now;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& directory) : directory_(directory) {
  if (OpenUnnamed()) return;
  path_ = dos::posix::JoinHostPath(directory, kTemporaryPattern);
  descriptor_ = mkostemp(path_.data(), O_CLOEXEC);
  if (descriptor_ < 0) {
    error_ = errno;
    path_.clear();
  }
}

TemporaryFile::~TemporaryFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!path_.empty() && !renamed_) unlink(path_.c_str());
}

int TemporaryFile::Name() {
  if (!path_.empty()) return 0;
  std::random_device random;
  for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
    std::string name(kTemporaryPattern);
    for (std::size_t at = kTemporaryPrefix.size(); at < name.size(); ++at) {
      name[at] = kNameLetters[random() % kNameLetters.size()];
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

int TemporaryFile::Close() {
  const int closed = close(descriptor_);
  descriptor_ = -1;
  return closed == 0 ? 0 : errno;
}

// The unnamed file is only of use when it can be named again through /proc.
bool TemporaryFile::OpenUnnamed() {
#ifdef O_TMPFILE
  descriptor_ = open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnly);
  if (descriptor_ < 0) return false;
  if (access(ProcessPath().c_str(), F_OK) == 0) return true;
  close(descriptor_);
  descriptor_ = -1;
#endif
  return false;
}

std::string TemporaryFile::ProcessPath() const {
  return "/proc/self/fd/" + std::to_string(descriptor_);
}

void RemoveStaleTemporaries(int directory) {
  DIR* listing = fdopendir(directory);
  if (listing == nullptr) {
    close(directory);
    return;
  }
  const int descriptor = dirfd(listing);
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    if (!HasTemporaryName(entry->d_name)) continue;
    if (IsStaleTemporaryOfOurs(descriptor, entry->d_name, now)) {
      unlinkat(descriptor, entry->d_name, 0);
    }
  }
  closedir(listing);
}

}  // namespace kvasdorn::command
