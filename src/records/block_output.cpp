// Writing a record file block by block.
#include "records/block_output.h"

#include <algorithm>

#include "records/map_dos_error.h"

namespace kvasdorn {

FileStatus StoreBytes(dos::Dos& dos, dos::Handle handle, BlockBuffer& block,
                      std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (block.offset == kBlockSize) {
      // A block that failed stays where it is, full, so a later store tries it again.
      const FileStatus written = WriteBlock(dos, handle, block);
      if (written != kStatusSuccess) return written;
      block.position += kBlockSize;
      block.offset = 0;
    }
    const std::size_t count = std::min(bytes.size(), kBlockSize - block.offset);
    std::copy_n(bytes.begin(), count, block.memory.bytes.begin() + block.offset);
    block.offset += count;
    bytes = bytes.subspan(count);
  }
  return kStatusSuccess;
}

FileStatus WriteBlock(dos::Dos& dos, dos::Handle handle, BlockBuffer& block) {
  if (block.handle_position != block.position && dos.SeekFile(handle, block.position).Failed()) {
    block.handle_position.reset();
    return MapDosError(dos);
  }
  const dos::Outcome<std::uint16_t> written =
      dos.WriteFile(handle, block.memory.bytes.first(block.offset));
  if (written.Failed()) {
    block.handle_position.reset();
    return MapDosError(dos);
  }
  block.handle_position = block.position + written.value;
  return written.value < block.offset ? kStatusDiskFull : kStatusSuccess;
}

}  // namespace kvasdorn
