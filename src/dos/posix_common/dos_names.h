// How a DOS path names a host file on this host, the one place that decides it: drive C:
// is the root directory, its current directory the working directory, and each component
// is found the way a FAT disk seen from DOS would find it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace kvasdorn::dos::posix {

struct HostName {
  // The host path of the entry found, or of the entry to create (its last component in
  // upper case, as DOS stores names).
  std::string path;
  bool exists = false;
  bool is_directory = false;
  // What lstat found at `path`, when the entry exists (file type 0 where it could not
  // look): callers that look at the entry again start from this rather than ask twice.
  struct stat status {};
};

// `dos_path` is a DOS path such as "c:\srv\zelk\chain.txt", "c:chain.out" or "ZELK\X";
// `working_directory` is the host directory that relative paths start from. Fails with
// DOS's error: 3 for another drive, an empty component, or a directory on the way that
// is missing; the errno table for a directory that cannot be searched.
Outcome<HostName> MapDosName(std::string_view dos_path, std::string_view working_directory);

// The host path of `name` inside the host directory `directory`.
std::string JoinHostPath(std::string_view directory, std::string_view name);

// The host directory that holds the entry at `host_path`.
std::string HostDirectoryOf(std::string_view host_path);

// Whether `path` is a directory, or a symbolic link that leads to one.
bool IsHostDirectory(const char* path);

}  // namespace kvasdorn::dos::posix
