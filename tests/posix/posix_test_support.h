// Helpers for the POSIX host's tests: scratch directories on the real disk, files as
// bytes, a small tmpfs to fill, and running a check as an unprivileged user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kvasdorn::dos::posix::testing {

// A fresh directory under /tmp, removed with everything in it afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  // The host path of `relative` inside the directory.
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);
bool PathExists(const std::string& path);
void MakeDirectory(const std::string& path, mode_t mode = 0755);

// A tmpfs mounted at `directory` (created if missing) with `options`, e.g.
// "size=64k", read-only when asked, unmounted when destroyed. Mount gives nothing when
// the process may not mount (not root, or no tmpfs).
class MountedTmpfs {
 public:
  static std::unique_ptr<MountedTmpfs> Mount(const std::string& directory,
                                             const std::string& options, bool read_only = false);
  // Takes over the mount at `directory`.
  explicit MountedTmpfs(std::string directory) : directory_(std::move(directory)) {}
  ~MountedTmpfs();
  MountedTmpfs(const MountedTmpfs&) = delete;
  MountedTmpfs& operator=(const MountedTmpfs&) = delete;

 private:
  std::string directory_;
};

// The user id that unprivileged checks run as.
inline constexpr uid_t kNobody = 65534;

// Runs `check` in a child process, as user and group `kNobody` when `as_nobody`, and
// returns what it returned (0 to 255); nothing when the child could not be set up.
std::optional<int> RunInChild(const std::function<int()>& check, bool as_nobody);

}  // namespace kvasdorn::dos::posix::testing
