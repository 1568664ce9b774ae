// DOS memory blocks on a host without DOS memory: heap storage under segment numbers of
// its own, so that a block is freed by the segment it was given.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "dos/dos.h"

namespace kvasdorn::dos::emulated {

class MemoryArena {
 public:
  Outcome<MemoryBlock> Allocate(std::uint16_t paragraphs);
  // 0, or DOS's error for a block that the arena never gave or already took back.
  std::uint16_t Free(MemoryBlock block);

 private:
  std::map<std::uint16_t, std::vector<std::uint8_t>> blocks_;
  std::uint16_t next_segment_ = 0;
};

}  // namespace kvasdorn::dos::emulated
