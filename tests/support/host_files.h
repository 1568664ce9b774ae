// Temporary directories, files as bytes and small tmpfs and ext2 mounts, for the tests that work
// on the real host: the POSIX host's own tests and the end-to-end runs of the binaries.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::testing_support {

// A fresh directory under /tmp (or $TMPDIR), removed with everything in it when the
// object goes, modes that the test took away given back first.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `relative` inside the directory ("ZELK/CHAIN.TXT").
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

// Files as bytes. WriteFile creates or empties the file; ReadFile of a missing file
// throws std::runtime_error.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);  // any entry, a dangling symlink included
void MakeDirectory(const std::string& path, mode_t mode = 0755);
// The names in `directory`, sorted by byte, "." and ".." left out.
std::vector<std::string> ListDirectory(const std::string& directory);
// The permission bits (07777) of `path`.
mode_t FileMode(const std::string& path);

// A tmpfs mounted at `directory` (created if missing) with `options` such as
// "size=64k", unmounted when the object goes. Mount gives nothing when this process may
// not mount one (not root, no tmpfs): skip the test then.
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

// An ext2 file system of `kib` KiB in an image file beside `directory`, loop-mounted
// at `directory` (created if missing) and unmounted when the object goes: a disk of a
// fixed size that allocates its blocks as files grow and cannot reserve them ahead
// (no fallocate). Mount gives nothing where this process cannot make or mount one (not
// root, no mkfs.ext2, no loop device): skip the test then.
class MountedExt2 {
 public:
  static std::unique_ptr<MountedExt2> Mount(const std::string& directory, unsigned kib);
  explicit MountedExt2(std::string directory) : directory_(std::move(directory)) {}
  ~MountedExt2();
  MountedExt2(const MountedExt2&) = delete;
  MountedExt2& operator=(const MountedExt2&) = delete;

 private:
  std::string directory_;
};

// Where a program is: on PATH, or in sbin (mkfs.fat lives there, and a user's PATH may
// lack it); empty when nowhere.
std::string FindProgram(std::string_view name);

}  // namespace kvasdorn::testing_support
