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

// Copies everything `source` holds (opened and not yet read) over `target`, where the
// destination's links led (FollowLinks). Normally the bytes go into a new temporary file
// in the target's directory, flushed to the disk and renamed over the target, which keeps
// its permission bits, its owner where the host allows, its group where the host allows
// that alone, and its extended attributes (its POSIX ACL among them) where the user may
// set them; a new file gets 0666 less the umask. A target with more than one hard link,
// one in a directory where no temporary file can be made, one the rename is refused for
// (a sticky directory, a file mounted over its name) and one whose ACL the new file
// cannot take is written in place instead (WriteInPlace). After a failure the
// destination is as it was and no temporary file is left.
Replacement ReplaceFile(int source, const LinkTarget& target);

}  // namespace kvasdorn::command
