// The DOS host's rules for what the program can reach in its segment and how DOS lays out
// what it hands over, on the build machine.
#include "dos/native/native_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/row_name.h"

namespace kvasdorn::dos::native {
namespace {

using ::kvasdorn::testing_support::PrintTo;

struct BlockRow {
  std::string name;
  std::uint16_t block_segment;
  std::uint32_t bytes;
  std::optional<std::uint16_t> offset;
};

constexpr std::uint16_t kProgram = 0x0192;

class NearOffsetOfBlockTest : public testing::TestWithParam<BlockRow> {};

TEST_P(NearOffsetOfBlockTest, ReachesOnlyBlocksInsideTheSegment) {
  EXPECT_EQ(NearOffsetOfBlock(GetParam().block_segment, kProgram, GetParam().bytes),
            GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, NearOffsetOfBlockTest,
    testing::Values(BlockRow{"BehindTheProgram", kProgram + 0x93A, 64, 0x93A0},
                    BlockRow{"HoleBelowTheProgram", 0x0172, 64, std::nullopt},
                    BlockRow{"EndsAtTheSegmentsEnd", kProgram + 0xFC0, 1024, 0xFC00},
                    BlockRow{"EndsOneParagraphPast", kProgram + 0xFC1, 1024, std::nullopt},
                    BlockRow{"StartsPastTheSegment", kProgram + 0x1000, 16, std::nullopt}),
    [](const testing::TestParamInfo<BlockRow>& row) { return row.param.name; });

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct EnvironmentRow {
  std::string name;
  std::string copied;  // the room, filled from the start of the environment
  std::string kept;    // the block the program sees
};

class WholeEnvironmentEntriesTest : public testing::TestWithParam<EnvironmentRow> {};

TEST_P(WholeEnvironmentEntriesTest, KeepsWholeEntriesAndAnEnd) {
  std::vector<std::uint8_t> room = Bytes(GetParam().copied);
  const std::size_t kept = WholeEnvironmentEntries(room);
  EXPECT_EQ(std::string(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(kept)),
            GetParam().kept);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Environments, WholeEnvironmentEntriesTest,
    testing::Values(EnvironmentRow{"Fits", "COMSPEC=Z:\\COMMAND.COM\0PATH=Z:\\\0\0garbage"s,
                                   "COMSPEC=Z:\\COMMAND.COM\0PATH=Z:\\\0\0"s},
                    EnvironmentRow{"NoEntries", "\0\0rest"s, "\0"s},
                    EnvironmentRow{"CutInAnEntry", "A=1\0B=22"s, "A=1\0\0"s},
                    EnvironmentRow{"NoRoomForTheEnd", "A=1\0B=2\0"s, "A=1\0\0"s},
                    EnvironmentRow{"FirstEntryTooLong", "COMSPEC=Z:\\COMMAND.COM"s, "\0"s}),
    [](const testing::TestParamInfo<EnvironmentRow>& row) { return row.param.name; });

TEST(FileControlBlockLayoutTest, DriveNameAndExtensionThenZeros) {
  FileControlBlock fcb;
  fcb.drive = 3;
  fcb.name = {'C', 'H', 'A', 'I', 'N', ' ', ' ', ' '};
  fcb.extension = {'O', 'U', 'T'};
  const std::array<std::uint8_t, kFcbBytes> bytes = UnopenedFcb(fcb);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "\3CHAIN   OUT");
  EXPECT_TRUE(std::all_of(bytes.begin() + 12, bytes.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(ParsedFcb(bytes), fcb);
}

TEST(TextScreenSegmentTest, MonochromeColourOrNone) {
  EXPECT_EQ(TextScreenSegment(7), 0xB000);
  for (std::uint8_t mode : {0, 1, 2, 3}) EXPECT_EQ(TextScreenSegment(mode), 0xB800);
  for (std::uint8_t mode : {4, 6, 0x0D, 0x13}) EXPECT_EQ(TextScreenSegment(mode), std::nullopt);
}

}  // namespace
}  // namespace kvasdorn::dos::native
