// The room the COPY needs, reckoned in whole clusters as DOS hands them out.
#include "app/copy_room.h"

#include "app/request_locations.h"
#include "process/termination.h"
#include "records/file_status.h"

namespace kvasdorn {

std::uint32_t ClustersOf(std::uint32_t bytes, std::uint32_t cluster_bytes) {
  return bytes / cluster_bytes + (bytes % cluster_bytes != 0 ? 1 : 0);
}

bool CopyFits(std::uint32_t new_bytes, std::uint32_t old_bytes, const dos::DiskSpace& space) {
  if (space.cluster_bytes == 0) return true;  // no drive DOS could measure
  const std::uint32_t needed = ClustersOf(new_bytes, space.cluster_bytes);
  const std::uint32_t held = ClustersOf(old_bytes, space.cluster_bytes);
  return needed <= held || needed - held <= space.free_clusters;
}

void StopUnlessCopyFits(ProcessState& process, const DoorFiles& files) {
  const std::optional<std::uint8_t> drive = files.door_in.Drive();
  const std::optional<std::uint32_t> new_bytes = files.door_out.Size();
  const std::optional<std::uint32_t> old_bytes = files.door_in.Size();
  if (!drive || !new_bytes || !old_bytes) return;
  const dos::Outcome<dos::DiskSpace> space = process.dos.GetDiskFreeSpace(*drive);
  if (space.Failed() || CopyFits(*new_bytes, *old_bytes, space.value)) return;
  AbortProgram(process, AbortMessage(kStatusDiskFull).View(), &files.door_in,
               locations::kCheckCopyRoom);
}

}  // namespace kvasdorn
