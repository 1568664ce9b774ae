// A temporary file beside the destination, unnamed where the host allows, and the
// clean-up of the named ones that killed copies leave.
#include "command/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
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
// Knuth's MMIX linear congruential step, for the fallback letters.
constexpr std::uint64_t kMixMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kMixIncrement = 1442695040888963407ULL;
constexpr mode_t kOwnerOnly = 0600;
// A live copy names its file after the last write and renames it at once; one that has
// kept the name this long after its last write is gone. Far longer than any flush.
constexpr std::time_t kStaleAfterSeconds = 60 * 60;
constexpr std::size_t kEntriesBlockBytes = 4096;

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

// Hands `visit` the name of each entry of the open `directory` from where it stands. On
// Linux the entries are read straight into a block on the stack; a listing would ask
// about the directory again and take a block of its own from the heap, which costs a
// launch more than reading the entries does.
template <typename Visit>
void ForEachEntryName(int directory, Visit visit) {
#if defined(__linux__) && defined(__GLIBC__)
  alignas(dirent64) std::array<char, kEntriesBlockBytes> block;
  for (;;) {
    const ssize_t got = getdents64(directory, block.data(), block.size());
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block.data() + at);
      at += entry->d_reclen;
      visit(entry->d_name);
    }
  }
#else
  const int duplicate = dup(directory);
  DIR* listing = duplicate < 0 ? nullptr : fdopendir(duplicate);
  if (listing == nullptr) {
    if (duplicate >= 0) close(duplicate);
    return;
  }
  while (const dirent* entry = readdir(listing)) visit(entry->d_name);
  closedir(listing);
#endif
}

// Bytes for a name no concurrent copy picks: the host's entropy (one cheap call, where
// a C++ random device may start a slow hardware generator), else the time, the process
// and the attempt, which need only differ from another copy's.
std::array<std::uint8_t, kRandomLetters> NameEntropy(int attempt) {
  std::array<std::uint8_t, kRandomLetters> bytes{};
  if (getentropy(bytes.data(), bytes.size()) == 0) return bytes;
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  std::uint64_t mixed = static_cast<std::uint64_t>(ticks) ^
                        (static_cast<std::uint64_t>(getpid()) << 32) ^
                        static_cast<std::uint64_t>(attempt);
  for (std::uint8_t& byte : bytes) {
    mixed = mixed * kMixMultiplier + kMixIncrement;
    byte = static_cast<std::uint8_t>(mixed >> 56);
  }
  return bytes;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& directory, Kind kind) : directory_(directory) {
  if (kind == Kind::MaybeUnnamed && OpenUnnamed()) return;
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
  for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
    const std::array<std::uint8_t, kRandomLetters> entropy = NameEntropy(attempt);
    std::string name(kTemporaryPattern);
    for (std::size_t at = 0; at < kRandomLetters; ++at) {
      name[kTemporaryPrefix.size() + at] = kNameLetters[entropy[at] % kNameLetters.size()];
    }
    const std::string path = dos::posix::JoinHostPath(directory_, name);
    if (LinkUnnamed(path) == 0) {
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

// The unnamed file is only of use when it can be named later: by its descriptor where the
// kernel lets its owner do that (Linux 6.10 on, or a privileged user), else through /proc.
bool TemporaryFile::OpenUnnamed() {
#ifdef O_TMPFILE
  descriptor_ = open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnly);
  return descriptor_ >= 0;
#else
  return false;
#endif
}

// The first link asked for tells which way works: a kernel that would link the
// descriptor gets as far as the name (done, or EEXIST for a name taken), one that would
// not refuses the descriptor first, with ENOENT.
int TemporaryFile::LinkUnnamed(const std::string& path) {
#ifdef AT_EMPTY_PATH
  if (naming_ != Naming::ThroughProcess) {
    const int linked = linkat(descriptor_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    if (linked == 0 || errno != ENOENT || naming_ == Naming::ByDescriptor) {
      if (linked == 0 || errno == EEXIST) naming_ = Naming::ByDescriptor;
      return linked;
    }
  }
#endif
  if (naming_ == Naming::Unknown) {
    if (access(ProcessPath().c_str(), F_OK) != 0) {
      unnameable_ = true;
      errno = ENOENT;
      return -1;
    }
    naming_ = Naming::ThroughProcess;
  }
  return linkat(AT_FDCWD, ProcessPath().c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

std::string TemporaryFile::ProcessPath() const {
  return "/proc/self/fd/" + std::to_string(descriptor_);
}

void RemoveStaleTemporaries(int directory) {
  const std::time_t now = std::time(nullptr);
  ForEachEntryName(directory, [&](const char* name) {
    if (HasTemporaryName(name) && IsStaleTemporaryOfOurs(directory, name, now)) {
      unlinkat(directory, name, 0);
    }
  });
}

}  // namespace kvasdorn::command
