// Reading a record file block by block.
#include "records/block_input.h"

namespace kvasdorn {

void FillBlock(dos::Dos& dos, dos::Handle handle, BlockBuffer& block, std::uint32_t position) {
  block.position = position;
  block.offset = 0;
  block.valid = 0;
  block.end_of_data = true;
  if (dos.SeekFile(handle, position).Failed()) {
    block.read_failed = true;
    return;
  }
  const dos::Outcome<std::uint16_t> read =
      dos.ReadFile(handle, block.memory.bytes.first(kBlockSize));
  if (read.Failed()) {
    block.read_failed = true;
    return;
  }
  block.valid = read.value;
  block.end_of_data = read.value == 0;
}

std::span<const std::uint8_t> BlockInput::Bytes() {
  if (block_.offset >= block_.valid && !block_.end_of_data) {
    FillBlock(dos_, handle_, block_, block_.position + static_cast<std::uint32_t>(block_.valid));
  }
  return block_.memory.bytes.subspan(block_.offset, block_.valid - block_.offset);
}

}  // namespace kvasdorn
