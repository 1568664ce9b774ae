// The room the COPY needs, in whole clusters: the rule on its own, with the cluster sizes
// DOS disks have.
#include "app/copy_room.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// `space` gives the bytes of a cluster and then the number of free ones. The clusters of the old
// file count as room too, because the COPY gives them up before it writes.
struct RoomCase {
  const char* name;
  std::uint32_t new_bytes;
  std::uint32_t old_bytes;
  dos::DiskSpace space;
  bool fits;
};

class CopyFitsTest : public testing::TestWithParam<RoomCase> {};

TEST_P(CopyFitsTest, NewFileTakesTheOldClustersAndWhatItNeedsMore) {
  const RoomCase& row = GetParam();
  EXPECT_EQ(CopyFits(row.new_bytes, row.old_bytes, row.space), row.fits);
}

// With clusters of 512 bytes, going from 1020 to 1030 bytes means 3 clusters in place of 2, so the
// full disk refuses and one free cluster is enough. 0xFFFFFFFF bytes need 0x20000 clusters of
// 0x8000, so 0x1FFFF free is one short. A cluster size of 0 must count as fitting, without a
// division by it.
INSTANTIATE_TEST_SUITE_P(
    Disks, CopyFitsTest,
    testing::Values(RoomCase{"GrowsWithinItsLastCluster", 1020, 1000, {512, 0}, true},
                    RoomCase{"GrowsIntoANewClusterOnAFullDisk", 1030, 1020, {512, 0}, false},
                    RoomCase{"GrowsIntoANewClusterWithOneFree", 1030, 1020, {512, 1}, true},
                    RoomCase{"NeedsTwoMoreHasOne", 2048, 1, {512, 2}, false},
                    RoomCase{"NeedsThreeMoreHasThree", 2048, 1, {512, 3}, true},
                    RoomCase{"ShrinksOnAFullDisk", 900, 5000, {2048, 0}, true},
                    RoomCase{"EmptyDoorFile", 4096, 0, {4096, 1}, true},
                    RoomCase{"EmptyDoorFileNoRoom", 4096, 0, {4096, 0}, false},
                    RoomCase{"LargeClustersNoOverflow", 0xFFFFFFFF, 0, {0x8000, 0x1FFFF}, false},
                    RoomCase{"LargestFileOnLargeClusters", 0xFFFFFFFF, 0, {0x8000, 0x20000}, true},
                    RoomCase{"DriveWithoutClusters", 5000, 0, {0, 0}, true}),
    ::kvasdorn::testing_support::RowName());

TEST(ClustersOfTest, WholeClustersOnly) {
  EXPECT_EQ(ClustersOf(0, 512), 0u);
  EXPECT_EQ(ClustersOf(1, 512), 1u);
  EXPECT_EQ(ClustersOf(512, 512), 1u);
  EXPECT_EQ(ClustersOf(513, 512), 2u);
  // Rounding up by adding 0xFFFF first would wrap in 32 bits to 0xFFFE and give 0 clusters.
  EXPECT_EQ(ClustersOf(0xFFFFFFFF, 0x10000), 0x10000u) << "no overflow near 4 GiB";
}

}  // namespace
}  // namespace kvasdorn
