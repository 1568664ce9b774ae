// Puts a copy of an open file in place of a host file: all or nothing where the host
// allows, else into the file itself.
#pragma once

#include <cstdint>
#include <string>

#include "command/link_target.h"

namespace kvasdorn::command {

struct Replacement {
  std::uint16_t dos_error = 0;  // 0 once replaced; 0x27 for a full disk
  std::string missing_target;   // set instead when the destination is a link to nothing
};

// Copies everything `source` still holds over `target`, where the destination's links
// led (FollowLinks). Normally the bytes go into a new temporary
// file in the target's directory, flushed to the disk and renamed over the target, which
// keeps its permission bits, its owner where the host allows and its group where the
// host allows that alone; a new file gets 0666 less the umask. A target with more than
// one hard link, or in a directory where no temporary file can be made, is written in
// place and flushed instead: not atomic. After a failure the destination is as it was
// (in place, unless the write itself broke off) and no temporary file is left.
Replacement ReplaceFile(int source, const LinkTarget& target);

}  // namespace kvasdorn::command
