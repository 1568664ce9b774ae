// A full disk under the node's working directory, made with a tmpfs of a few KiB: where
// the failing write lands in the report, what CHAIN.OUT holds, and that the door file is
// never touched.
#include <sys/statvfs.h>

#include <memory>

#include "e2e/host_failures_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e::host_failures {
namespace {

using ::kvasdorn::testing_support::PrintTo;

constexpr std::size_t kBlockBytes = 1024;
constexpr std::size_t kWidestLine = 76;
constexpr std::size_t kLineWidth = 70;
constexpr int kShortDoorLines = 30;
constexpr const char* kTinyTmpfs = "size=4k";

// How large the door file is against the space the disk has.
enum class DoorSize {
  Short,              // too short to install: only the stop's close writes
  SeveralBlocks,      // a block is due while the first 31 lines are written
  BeyondFreeSpace,    // a block is due after the free space is used up
  LastBlockOverflows  // every full block fits, the rest written at the close does not
};

struct FullDiskCase {
  const char* name;
  bool fill_first;  // nothing free before the run starts
  DoorSize size;
  std::string_view offset;
};

std::size_t ChainOutSize(const std::vector<std::string>& lines) {
  return AsChainOut(Corrected(lines)).size();
}

// The fewest lines of kLineWidth whose CHAIN.OUT is larger than `bytes`.
std::vector<std::string> LinesLargerThan(std::size_t bytes) {
  int count = kShortestFullDoorFile;
  while (ChainOutSize(DoorLines(count, kLineWidth)) <= bytes) ++count;
  return DoorLines(count, kLineWidth);
}

std::vector<std::string> LinesFor(DoorSize size, std::size_t capacity) {
  switch (size) {
    case DoorSize::Short:
      return DoorLines(kShortDoorLines);
    case DoorSize::SeveralBlocks:
      return DoorLines(kShortestFullDoorFile + 2, kWidestLine);
    case DoorSize::BeyondFreeSpace:
      return LinesLargerThan(capacity + kBlockBytes);
    case DoorSize::LastBlockOverflows:
      return LinesLargerThan(capacity);
  }
  return {};
}

struct Space {
  std::size_t capacity = 0;
  std::size_t free = 0;
};

Space SpaceOf(const std::string& directory) {
  struct statvfs status {};
  if (statvfs(directory.c_str(), &status) != 0) return {};
  return {status.f_blocks * status.f_frsize, status.f_bavail * status.f_frsize};
}

class FullDiskTest : public BoardTest, public testing::WithParamInterface<FullDiskCase> {
 protected:
  void SetUp() override {
    mount_ = MountedTmpfs::Mount(Node(), kTinyTmpfs);
    if (!mount_) {
      GTEST_SKIP() << "mounting a tmpfs of 4 KiB needs root and a kernel with tmpfs; "
                      "the full-disk cases were not run";
    }
  }

  std::unique_ptr<MountedTmpfs> mount_;
};

TEST_P(FullDiskTest, ReportsStatus34AndLeavesDoorFileAlone) {
  const FullDiskCase& row = GetParam();
  const Space space = SpaceOf(Node());
  ASSERT_GT(space.capacity, 0u);
  ASSERT_EQ(space.capacity % kBlockBytes, 0u) << "whole blocks fit, so the cut falls between them";
  if (row.fill_first) {
    WriteFile(Node() + "/FILLER", std::string(space.capacity, 'F'));
    ASSERT_EQ(SpaceOf(Node()).free, 0u);
  }
  const std::size_t room = row.fill_first ? 0 : space.capacity;

  const std::vector<std::string> lines = LinesFor(row.size, space.capacity);
  const std::string door = AsDosText(lines);
  const std::string complete = AsChainOut(Corrected(lines));
  ASSERT_GT(complete.size(), room) << "the door file must not fit";
  WriteFile(DoorFile(), door);

  const RunResult result = RunBinary(KvasdornOptions());
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_status, 99);
  EXPECT_EQ(result.standard_error, Report("QV: File status 34 on C:CHAIN.OUT", row.offset))
      << "exactly one report";
  EXPECT_EQ(result.standard_output, row.size == DoorSize::Short ? kShortMessages : "");
  EXPECT_EQ(ReadFile(DoorFile()), door);
  EXPECT_EQ(ReadFile(ChainOut()), complete.substr(0, room))
      << "the blocks that fitted, no end mark";
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
  const std::vector<std::string> node = row.fill_first
                                            ? std::vector<std::string>{"CHAIN.OUT", "FILLER"}
                                            : std::vector<std::string>{"CHAIN.OUT"};
  EXPECT_EQ(ListDirectory(Node()), node);
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest,
                         testing::Values(FullDiskCase{"FullBeforeFirstBlockOfTheFirstLines", true,
                                                      DoorSize::SeveralBlocks, "0090"},
                                         FullDiskCase{"FillsWhileRemainingLinesAreWritten", false,
                                                      DoorSize::BeyondFreeSpace, "00A8"},
                                         FullDiskCase{"FillsAtTheCloseOfChainOut", false,
                                                      DoorSize::LastBlockOverflows, "00BA"},
                                         FullDiskCase{"FullWhenTheStopClosesAfterAShortDoorFile",
                                                      true, DoorSize::Short, "0078"}),
                         ::kvasdorn::testing_support::RowName());

// A file-size limit (ulimit -f, as limits.conf may give a board's users) is a disk that
// is full for this one file: the write fails, it does not kill the program.
TEST_F(BoardTest, FileSizeLimitReportsStatus34AndLeavesDoorFileAlone) {
  constexpr std::size_t kLimit = 4 * kBlockBytes;
  const std::vector<std::string> lines = LinesLargerThan(kLimit + kBlockBytes);
  const std::string door = AsDosText(lines);
  WriteFile(DoorFile(), door);
  RunOptions run = KvasdornOptions();
  run.file_size_limit = kLimit;

  const RunResult result = RunBinary(run);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_status, 99);
  EXPECT_EQ(result.standard_error, Report("QV: File status 34 on C:CHAIN.OUT", "00A8"));
  EXPECT_EQ(ReadFile(DoorFile()), door);
  EXPECT_EQ(ReadFile(ChainOut()), AsChainOut(Corrected(lines)).substr(0, kLimit));
}

}  // namespace
}  // namespace kvasdorn::e2e::host_failures
