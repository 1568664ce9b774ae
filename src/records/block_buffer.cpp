// Taking and giving back a record file's block.
#include "records/block_buffer.h"

namespace kvasdorn {

bool TakeBlock(dos::Dos& dos, BlockBuffer& block) {
  const dos::Outcome<dos::MemoryBlock> memory = dos.AllocateMemory(kBlockParagraphs);
  if (memory.Failed()) return false;
  block = BlockBuffer{};
  block.memory = memory.value;
  block.taken = true;
  return true;
}

void GiveBackBlock(dos::Dos& dos, BlockBuffer& block) {
  if (!block.taken) return;
  // What DOS answers is not looked at: the file is finished with either way.
  dos.FreeMemory(block.memory);
  block = BlockBuffer{};
}

}  // namespace kvasdorn
