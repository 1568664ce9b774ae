// The POSIX host tests' helpers on the real system.
#include "posix/posix_test_support.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kvasdorn::dos::posix::testing {

namespace {

constexpr int kChildSetupFailed = 255;

// Tests change modes to provoke refusals; removal needs them back.
void MakeRemovable(const std::filesystem::path& root) {
  std::error_code ignored;
  std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  std::string pattern = "/tmp/kvasdorn-posix-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  MakeRemovable(path_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool PathExists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

void MakeDirectory(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) != 0) throw std::runtime_error("cannot make " + path);
  chmod(path.c_str(), mode);
}

std::unique_ptr<MountedTmpfs> MountedTmpfs::Mount(const std::string& directory,
                                                  const std::string& options, bool read_only) {
  if (geteuid() != 0) return nullptr;
  mkdir(directory.c_str(), 0755);
  if (mount("tmpfs", directory.c_str(), "tmpfs", read_only ? MS_RDONLY : 0, options.c_str()) != 0)
    return nullptr;
  return std::make_unique<MountedTmpfs>(directory);
}

MountedTmpfs::~MountedTmpfs() {
  if (umount(directory_.c_str()) != 0) umount2(directory_.c_str(), MNT_DETACH);
}

std::optional<int> RunInChild(const std::function<int()>& check, bool as_nobody) {
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (as_nobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(kChildSetupFailed);
    _exit(check() & 0xFF);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kChildSetupFailed) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace kvasdorn::dos::posix::testing
