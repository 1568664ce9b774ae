// DOS memory blocks on the POSIX host: taken from the heap, each known by a segment
// number of its own until it is freed.
#include <new>

#include "dos/posix/posix_host.h"

namespace kvasdorn::dos::posix {

namespace {

constexpr std::size_t kParagraphBytes = 16;
constexpr std::uint16_t kInvalidMemoryBlock = 9;

}  // namespace

Outcome<MemoryBlock> PosixHost::AllocateMemory(std::uint16_t paragraphs) {
  while (next_segment_ == 0 || memory_blocks_.contains(next_segment_)) ++next_segment_;
  const std::uint16_t segment = next_segment_++;
  try {
    std::vector<std::uint8_t>& bytes = memory_blocks_[segment];
    bytes.resize(std::size_t{paragraphs} * kParagraphBytes);
    return {MemoryBlock{segment, bytes}, 0};
  } catch (const std::bad_alloc&) {
    memory_blocks_.erase(segment);
    return {{}, Refuse(kInsufficientMemory)};
  }
}

std::uint16_t PosixHost::FreeMemory(MemoryBlock block) {
  if (memory_blocks_.erase(block.segment) == 0) return Refuse(kInvalidMemoryBlock);
  return 0;
}

}  // namespace kvasdorn::dos::posix
