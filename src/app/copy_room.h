// Whether the COPY of CHAIN.OUT over the door file finds room on the door file's drive.
// COMMAND.COM's COPY empties the door file before it writes: one that runs out of room
// leaves no door file at all, so a COPY that cannot fit is never started.
#pragma once

#include <cstdint>

#include "app/door_files.h"
#include "dos/dos.h"
#include "process/process_state.h"

namespace kvasdorn {

// The clusters a file of `bytes` takes on a drive of `cluster_bytes` clusters.
std::uint32_t ClustersOf(std::uint32_t bytes, std::uint32_t cluster_bytes);

// The new file takes the clusters of the old one and as many more as it needs.
bool CopyFits(std::uint32_t new_bytes, std::uint32_t old_bytes, const dos::DiskSpace& space);

// Ends the run as a full disk does, on the door file, when the COPY cannot fit. Whatever
// the program cannot learn (DOS refuses function 36h, a size it would not give) lets the
// COPY go ahead, as it always did.
void StopUnlessCopyFits(ProcessState& process, const DoorFiles& files);

}  // namespace kvasdorn
