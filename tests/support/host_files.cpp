// Temporary directories, files as bytes and small tmpfs and ext2 mounts for the tests that work
// on the real host.
#include "support/host_files.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kvasdorn::testing_support {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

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

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kvasdorn-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  MakeRemovable(path_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FileExists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

void MakeDirectory(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) != 0) Fail("mkdir " + path);
  if (chmod(path.c_str(), mode) != 0) Fail("chmod " + path);
}

std::vector<std::string> ListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t FileMode(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) Fail("stat " + path);
  return status.st_mode & 07777;
}

std::unique_ptr<MountedTmpfs> MountedTmpfs::Mount(const std::string& directory,
                                                  const std::string& options, bool read_only) {
  if (geteuid() != 0) return nullptr;
  mkdir(directory.c_str(), 0755);
  const unsigned long flags = read_only ? MS_RDONLY : 0;
  if (mount("tmpfs", directory.c_str(), "tmpfs", flags, options.c_str()) != 0) return nullptr;
  return std::make_unique<MountedTmpfs>(directory);
}

MountedTmpfs::~MountedTmpfs() {
  if (umount(directory_.c_str()) != 0) umount2(directory_.c_str(), MNT_DETACH);
}

std::unique_ptr<MountedExt2> MountedExt2::Mount(const std::string& directory, unsigned kib) {
  if (geteuid() != 0) return nullptr;
  mkdir(directory.c_str(), 0755);
  const std::string image = directory + ".img";
  // Blocks of 1 KiB, none kept for root, few inodes: nearly all of it is room for data.
  const std::string make = "truncate -s " + std::to_string(kib) + "K '" + image +
                           "' && mkfs.ext2 -q -F -b 1024 -m 0 -N 16 '" + image +
                           "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + directory +
                           "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) return nullptr;
  // The disk then holds only what the test puts there.
  rmdir((directory + "/lost+found").c_str());
  return std::make_unique<MountedExt2>(directory);
}

MountedExt2::~MountedExt2() {
  if (umount(directory_.c_str()) != 0) umount2(directory_.c_str(), MNT_DETACH);
  unlink((directory_ + ".img").c_str());
}

std::string FindProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  const std::string searched = std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
  std::string_view directories = searched;
  while (!directories.empty()) {
    const std::size_t colon = directories.find(':');
    const std::string candidate =
        std::string(directories.substr(0, colon)) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    directories.remove_prefix(colon + 1);
  }
  return "";
}

}  // namespace kvasdorn::testing_support
