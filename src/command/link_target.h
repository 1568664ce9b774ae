// Where a destination that may be a symbolic link really lies: the file at the end of
// its chain of links, which COPY writes instead of the link.
#pragma once

#include <sys/stat.h>

#include <string>

namespace kvasdorn::command {

struct LinkTarget {
  int host_error = 0;   // errno when the chain could not be followed (ELOOP for a loop)
  std::string path;     // the final target, or where a broken chain ends
  bool exists = false;  // false: nothing is there yet (a new file, or a broken link)
  bool through_link = false;
  struct stat status {};  // of the final target, when it exists
};

// Follows `path` through symbolic links, each relative one from its link's directory,
// up to the host's usual limit; `path` itself need not exist.
LinkTarget FollowLinks(const std::string& path);

}  // namespace kvasdorn::command
