// The DOS host's rules for what the program can reach in its segment and how DOS lays out
// what it hands over, on the build machine.
#include "dos/native/native_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/row_name.h"

namespace kvasdorn::dos::native {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// A block as DOS returns it, by segment and size, and the near offset at which the program can
// reach it.
struct BlockRow {
  std::string name;
  std::uint16_t block_segment;
  std::uint32_t bytes;
  // Empty where the block cannot be reached whole through the program's own segment.
  std::optional<std::uint16_t> offset;
};

// The rows place their blocks relative to this segment, because only the distance between the two
// decides the offset.
constexpr std::uint16_t kProgram = 0x0192;

class NearOffsetOfBlockTest : public testing::TestWithParam<BlockRow> {};

// A near offset has 16 bits, so the block must start at or above the program's segment and end
// within 64 KiB of it.
TEST_P(NearOffsetOfBlockTest, ReachesOnlyBlocksInsideTheSegment) {
  EXPECT_EQ(NearOffsetOfBlock(GetParam().block_segment, kProgram, GetParam().bytes),
            GetParam().offset);
}

// Distance in paragraphs times 16 gives the offset: 0x93A becomes 0x93A0. A block at 0xFC00 with
// 1024 bytes ends at exactly 0x10000 and still fits; one paragraph higher it ends at 0x10010 and
// does not. The block at 0x0172 lies below the program, where no positive offset leads.
INSTANTIATE_TEST_SUITE_P(
    Blocks, NearOffsetOfBlockTest,
    testing::Values(BlockRow{"BehindTheProgram", kProgram + 0x93A, 64, 0x93A0},
                    BlockRow{"HoleBelowTheProgram", 0x0172, 64, std::nullopt},
                    BlockRow{"EndsAtTheSegmentsEnd", kProgram + 0xFC0, 1024, 0xFC00},
                    BlockRow{"EndsOneParagraphPast", kProgram + 0xFC1, 1024, std::nullopt},
                    BlockRow{"StartsPastTheSegment", kProgram + 0x1000, 16, std::nullopt}),
    ::kvasdorn::testing_support::RowName());

constexpr std::uint16_t kEnvironment = 0x0A00;

struct ReachRow {
  std::string name;
  std::uint16_t segment;
  // The first byte of the control block in front of the environment: 'M' when more blocks follow,
  // 'Z' for the last one. With another value the paragraph count beside it means nothing.
  std::uint8_t mark;
  std::uint16_t paragraphs;
  // In bytes, while the block size is in paragraphs.
  std::size_t reach;
};

class EnvironmentReachTest : public testing::TestWithParam<ReachRow> {};

TEST_P(EnvironmentReachTest, ReadsAsFarAsTheBlockGoesUpTo32KiB) {
  EXPECT_EQ(EnvironmentReach(GetParam().segment, GetParam().mark, GetParam().paragraphs),
            GetParam().reach);
}

// With a valid mark the reach is paragraphs times 16, up to the limit: 0x10 gives 256, and 0x1000
// would give 0x10000 but is cut to 0x8000. Without one the size is not believed and the full 32
// KiB is used, although 0x10 is on offer. Segment 0 gives 0 whatever the mark, so it has to be
// tested first.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EnvironmentReachTest,
    testing::Values(ReachRow{"DefaultBlock", kEnvironment, 'M', 0x10, 256},
                    ReachRow{"LastBlockInTheChain", kEnvironment, 'Z', 0x200, 8192},
                    ReachRow{"LargestDosAllows", kEnvironment, 'M', 0x800, 0x8000},
                    ReachRow{"LargerBlockReadTo32KiB", kEnvironment, 'M', 0x1000, 0x8000},
                    ReachRow{"NoControlBlockBefore", kEnvironment, 0x00, 0x10, 0x8000},
                    // Whatever lies at segment 0 is no environment.
                    ReachRow{"SegmentZeroInThePsp", 0, 'M', 0x10, 0},
                    ReachRow{"SegmentZeroWithNoBlockBefore", 0, 0x00, 0x10, 0}),
    ::kvasdorn::testing_support::RowName());

struct HoleRow {
  std::string name;
  // 'Z' here means that the chain ends with this block, and the next_ fields are then not to be
  // used.
  std::uint8_t own_mark;
  std::uint8_t next_mark;
  // An owner of 0 marks the block as free.
  std::uint16_t next_owner;
  std::uint16_t next_paragraphs;
  // The paragraphs the block can take up, which is its own 4 if there is nothing worth joining.
  // Empty means that the neighbour's data cannot be relied on or that the sum is too large.
  std::optional<std::uint16_t> room;
};

class HoleRoomTest : public testing::TestWithParam<HoleRow> {};

// A block of 4 paragraphs placed in a hole.
TEST_P(HoleRoomTest, GrowsOverTheFreeBlockBehindIt) {
  // The 4 is the size of the placed block, the same in all rows, and it is also the size a second
  // block would need.
  EXPECT_EQ(HoleRoom(GetParam().own_mark, 4, GetParam().next_mark, GetParam().next_owner,
                     GetParam().next_paragraphs),
            GetParam().room);
}

// Joining also wins the paragraph of the neighbour's control block: 4 + 1 + 0x20 = 0x25. A free
// neighbour of 4 gives 9 and is joined, while one of 3 is left alone and the answer stays 4. With
// 0xFFFC the sum is 0x10001, more than a 16-bit size can hold.
INSTANTIATE_TEST_SUITE_P(
    Holes, HoleRoomTest,
    testing::Values(HoleRow{"FreeBlockBehind", 'M', 'M', 0, 0x20, 0x25},
                    HoleRow{"FreeLastBlockBehind", 'M', 'Z', 0, 0x20, 0x25},
                    HoleRow{"FreeBlockBehindJustHoldsASecond", 'M', 'M', 0, 4, 9},
                    // Too small for a second block of 4: nothing to fill.
                    HoleRow{"SmallFreeBlockBehind", 'M', 'M', 0, 3, 4},
                    HoleRow{"EmptyFreeBlockBehind", 'M', 'M', 0, 0, 4},
                    HoleRow{"TakenBlockBehindFillsNothing", 'M', 'M', 0x1234, 0x20, 4},
                    // What lies past the last block is no memory of DOS's, whatever it reads.
                    HoleRow{"LastBlockHasNothingBehind", 'Z', 'M', 0, 0x20, 4},
                    HoleRow{"NoControlBlockBehind", 'M', 0x00, 0, 0x20, std::nullopt},
                    HoleRow{"MoreThanABlockHolds", 'M', 'M', 0, 0xFFFC, std::nullopt}),
    ::kvasdorn::testing_support::RowName());

TEST(FileControlBlockLayoutTest, DriveNameAndExtensionThenZeros) {
  FileControlBlock fcb;
  // Drives count from 1 for A, so this is C.
  fcb.drive = 3;
  // Name and extension are padded with blanks to 8 and 3 characters and have no dot between them.
  fcb.name = {'C', 'H', 'A', 'I', 'N', ' ', ' ', ' '};
  fcb.extension = {'O', 'U', 'T'};
  const std::array<std::uint8_t, kFcbBytes> bytes = UnopenedFcb(fcb);
  // One drive byte, eight of name and three of extension make 12. The octal escape ends before the
  // C, which is no octal digit.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "\3CHAIN   OUT");
  EXPECT_TRUE(std::all_of(bytes.begin() + 12, bytes.end(), [](std::uint8_t b) { return b == 0; }));
  // Reading the bytes back must give the same block, so the two conversions cannot drift apart
  // unnoticed.
  EXPECT_EQ(ParsedFcb(bytes), fcb);
}

// FLAGS as each processor reads them back in real mode, after the entry code has cleared
// bits 12-15 and after it has set them (bit 1 always reads 1).
struct ProcessorRow {
  std::string name;
  std::uint16_t after_clearing;
  std::uint16_t after_setting;
  bool runs;
};

class ProcessorTest : public testing::TestWithParam<ProcessorRow> {};

// Only a change between the two readings counts, not the value of either one.
TEST_P(ProcessorTest, OnlyThe386AndLaterRun) {
  EXPECT_EQ(IsThe386OrLater(GetParam().after_clearing, GetParam().after_setting), GetParam().runs);
}

// The 8086 family reads bits 12-15 as ones and the 286 in real mode as zeros, whatever was
// written, so both columns agree. A 386 keeps bits 12-14, hence 0x7002 after 0x0002. In virtual
// mode the two IOPL bits cannot be changed and only bit 14 moves, from 0x3002 to 0x7002, which
// must be enough. Carry and interrupt flags are the same in both columns and must not matter.
INSTANTIATE_TEST_SUITE_P(
    Processors, ProcessorTest,
    testing::Values(ProcessorRow{"Intel8088", 0xF002, 0xF002, false},
                    ProcessorRow{"Intel8086WithCarry", 0xF003, 0xF003, false},
                    ProcessorRow{"Intel80286", 0x0002, 0x0002, false},
                    ProcessorRow{"Intel80286WithInterruptsOn", 0x0202, 0x0202, false},
                    ProcessorRow{"Intel80386", 0x0002, 0x7002, true},
                    ProcessorRow{"Intel80486", 0x0202, 0x7202, true},
                    ProcessorRow{"VirtualModeWithIoplFixed", 0x3002, 0x7002, true},
                    ProcessorRow{"VirtualModeNestedTaskOnly", 0x0002, 0x4002, true}),
    ::kvasdorn::testing_support::RowName());

TEST(AllocationStrategyTest, OnlyTheStrategiesDosKnows) {
  // The low bits choose first, best or last fit; 0x40 and 0x80 choose how upper memory is used.
  // The two halves are checked separately, as the refusals below show.
  for (const std::uint16_t strategy : {0x00, 0x01, 0x02, 0x40, 0x41, 0x42, 0x80, 0x81, 0x82}) {
    EXPECT_TRUE(IsAllocationStrategy(strategy)) << strategy;
  }
  EXPECT_FALSE(IsAllocationStrategy(0x03)) << "no such fit";
  EXPECT_FALSE(IsAllocationStrategy(0xC0)) << "no such memory";
  EXPECT_FALSE(IsAllocationStrategy(0x5800)) << "AX left by a DOS without the function";
}

// The BIOS byte holds the number of the last row, counted from 0, so the row count is one more: 24
// gives 25.
TEST(ScreenRowsTest, LastRowFromTheBiosDataAreaOr25) {
  EXPECT_EQ(ScreenRows(0), 25) << "before the EGA the byte is not kept";
  EXPECT_EQ(ScreenRows(24), 25);
  EXPECT_EQ(ScreenRows(42), 43);
  EXPECT_EQ(ScreenRows(49), 50);
  EXPECT_EQ(ScreenRows(0xFF), 25) << "no row count fits it";
}

// Mode 7 is the monochrome text mode and 0 to 3 are the colour ones, each group with its own video
// segment. The last four modes are graphics, where writing characters into video memory would not
// show text, so there is no segment to give.
TEST(TextScreenSegmentTest, MonochromeColourOrNone) {
  EXPECT_EQ(TextScreenSegment(7), 0xB000);
  for (std::uint8_t mode : {0, 1, 2, 3}) EXPECT_EQ(TextScreenSegment(mode), 0xB800);
  for (std::uint8_t mode : {4, 6, 0x0D, 0x13}) EXPECT_EQ(TextScreenSegment(mode), std::nullopt);
}

}  // namespace
}  // namespace kvasdorn::dos::native
