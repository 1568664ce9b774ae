// DOS memory blocks from the heap.
#include "dos/emulated/memory_arena.h"

#include <gtest/gtest.h>

#include <set>

namespace kvasdorn::dos::emulated {
namespace {

TEST(MemoryArena, GivesSixteenBytesAParagraph) {
  MemoryArena arena;
  const Outcome<MemoryBlock> block = arena.Allocate(64);
  ASSERT_FALSE(block.Failed());
  EXPECT_EQ(block.value.bytes.size(), 1024u);
  EXPECT_NE(block.value.segment, 0);
}

TEST(MemoryArena, LiveBlocksHaveDistinctSegmentsAndStorage) {
  MemoryArena arena;
  std::set<std::uint16_t> segments;
  std::vector<MemoryBlock> blocks;
  for (int i = 0; i < 10; ++i) {
    const Outcome<MemoryBlock> block = arena.Allocate(4);
    ASSERT_FALSE(block.Failed());
    segments.insert(block.value.segment);
    blocks.push_back(block.value);
  }
  EXPECT_EQ(segments.size(), 10u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::fill(blocks[i].bytes.begin(), blocks[i].bytes.end(), static_cast<std::uint8_t>(i));
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (const std::uint8_t byte : blocks[i].bytes) EXPECT_EQ(byte, i);
  }
}

TEST(MemoryArena, FreesABlockOnce) {
  MemoryArena arena;
  const Outcome<MemoryBlock> block = arena.Allocate(4);
  ASSERT_FALSE(block.Failed());
  EXPECT_EQ(arena.Free(block.value), 0);
  EXPECT_EQ(arena.Free(block.value), 9) << "a block already given back is no block";
}

TEST(MemoryArena, RefusesABlockItNeverGave) {
  MemoryArena arena;
  EXPECT_EQ(arena.Free({0x1234, {}}), 9);
}

TEST(MemoryArena, OtherBlocksSurviveAFree) {
  MemoryArena arena;
  const MemoryBlock first = arena.Allocate(1).value;
  const MemoryBlock second = arena.Allocate(1).value;
  std::fill(second.bytes.begin(), second.bytes.end(), std::uint8_t{0xAB});
  EXPECT_EQ(arena.Free(first), 0);
  for (const std::uint8_t byte : second.bytes) EXPECT_EQ(byte, 0xAB);
  EXPECT_EQ(arena.Free(second), 0);
}

}  // namespace
}  // namespace kvasdorn::dos::emulated
