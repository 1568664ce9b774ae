// Puts a copy of an open file in place of a host file, all or nothing.
#pragma once

#include <cstdint>

#include "dos/posix/dos_names.h"

namespace kvasdorn::command {

// Copies everything `source` still holds into a new temporary file in the destination's
// directory, flushes it to the disk and renames it over `destination`. An existing
// destination keeps its permission bits, and its owner and group where the host allows;
// a new one gets 0666 less the umask. Returns 0, or the DOS error of the failure (0x27
// for a full disk); after a failure the destination is as it was and no temporary file
// is left.
std::uint16_t ReplaceFile(int source, const dos::posix::HostName& destination);

}  // namespace kvasdorn::command
