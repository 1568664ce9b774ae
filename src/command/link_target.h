// Where a destination that may be a symbolic link really lies: the file at the end of
// its chain of links, which COPY writes instead of the link.
#pragma once

#include <sys/stat.h>

#include <string>

#include "dos/posix_common/dos_names.h"

namespace kvasdorn::command {

struct LinkTarget {
  int host_error = 0;   // errno when the chain could not be followed (ELOOP for a loop)
  std::string path;     // the final target, or where a broken chain ends
  bool exists = false;  // false: nothing is there yet (a new file, or a broken link)
  bool through_link = false;
  struct stat status {};  // of the final target, when it exists
};

// Follows `destination` through symbolic links, each relative one from its link's
// directory, up to the host's usual limit; the destination itself need not exist. What
// the name mapping saw of it is not asked again.
LinkTarget FollowLinks(const dos::posix::HostName& destination);

}  // namespace kvasdorn::command
