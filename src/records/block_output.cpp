// Writing a record file block by block.
#include "records/block_output.h"

#include "records/map_dos_error.h"

namespace kvasdorn {

FileStatus StoreBytes(dos::Dos& dos, dos::Handle handle, BlockBuffer& block,
                      std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    if (block.offset == kBlockSize) {
      // A block that failed stays where it is, full, so a later store tries it again.
      const FileStatus written = WriteBlock(dos, handle, block);
      if (written != kStatusSuccess) return written;
      block.position += kBlockSize;
      block.offset = 0;
    }
    block.memory.bytes[block.offset++] = byte;
  }
  return kStatusSuccess;
}

FileStatus WriteBlock(dos::Dos& dos, dos::Handle handle, const BlockBuffer& block) {
  if (dos.SeekFile(handle, block.position).Failed()) return MapDosError(dos);
  const dos::Outcome<std::uint16_t> written =
      dos.WriteFile(handle, block.memory.bytes.first(block.offset));
  if (written.Failed()) return MapDosError(dos);
  return written.value < block.offset ? kStatusDiskFull : kStatusSuccess;
}

}  // namespace kvasdorn
