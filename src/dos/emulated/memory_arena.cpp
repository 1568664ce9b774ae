// DOS memory blocks on a host without DOS memory: heap storage under segment numbers of
// its own, so that a block is freed by the segment it was given.
#include "dos/emulated/memory_arena.h"

#include <cstddef>
#include <new>

namespace kvasdorn::dos::emulated {
namespace {

constexpr std::size_t kParagraphBytes = 16;
// Where DOS would place the first block above a small program; 0 is never a segment.
constexpr std::uint16_t kFirstSegment = 0x1000;

}  // namespace

Outcome<MemoryBlock> MemoryArena::Allocate(std::uint16_t paragraphs) {
  if (blocks_.size() >= 0xFFFF) return {{}, kInsufficientMemory};
  do {
    next_segment_ = next_segment_ < kFirstSegment ? kFirstSegment
                                                  : static_cast<std::uint16_t>(next_segment_ + 1);
  } while (next_segment_ == 0 || blocks_.contains(next_segment_));
  try {
    std::vector<std::uint8_t>& bytes = blocks_[next_segment_];
    bytes.resize(std::size_t{paragraphs} * kParagraphBytes);
    return {{next_segment_, bytes}, 0};
  } catch (const std::bad_alloc&) {
    blocks_.erase(next_segment_);
    return {{}, kInsufficientMemory};
  }
}

std::uint16_t MemoryArena::Free(MemoryBlock block) {
  return blocks_.erase(block.segment) == 1 ? 0 : kInvalidMemoryBlock;
}

}  // namespace kvasdorn::dos::emulated
