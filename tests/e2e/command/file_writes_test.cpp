// A full disk and a file-size limit, end to end: both are a disk without room, and the
// destination is left whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// --- A file-size limit (ulimit -f) is a full disk, not the end of the copy ---

struct FileSizeLimitRow {
  const char* name;
  bool hard_linked;  // written in place
  // Sizes and the limit are in bytes; the rows give them as multiples of kKiB.
  std::size_t old_size;
  std::size_t new_size;
  std::size_t limit;
  // Expected outcome: true means both success and the new contents, false means the disk-space
  // message and the old contents.
  bool copied;
};

class FileSizeLimits : public KvasdornCommand,
                       public ::testing::WithParamInterface<FileSizeLimitRow> {};

// Builds the destination, runs COPY as a child process under the row's limit, then checks the
// message, the contents under every name and the directory listing.
TEST_P(FileSizeLimits, RefuseLikeAFullDiskAndLeaveTheDestinationWhole) {
  const FileSizeLimitRow& row = GetParam();
  MakeDirectory(dir_ / "ZELK");
  const std::string old(row.old_size, 'o');
  const std::string contents(row.new_size, 'n');
  WriteFile(dir_ / "ZELK/CHAIN.TXT", old);
  std::vector<std::string> names = {"CHAIN.TXT"};
  if (row.hard_linked) {
    // The second name makes the destination a hard link, so replacing the file by a rename would
    // leave NODE1.TXT with the old contents; the loop below reads both names to catch that.
    ASSERT_EQ(link((dir_ / "ZELK/CHAIN.TXT").c_str(), (dir_ / "ZELK/NODE1.TXT").c_str()), 0);
    names.push_back("NODE1.TXT");
  }
  WriteFile(dir_ / "CHAIN.OUT", contents);
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"});
  options.file_size_limit = row.limit;
  const RunResult result = RunBinary(options);
  // A write past the file-size limit raises SIGXFSZ, which by default ends the process, so a
  // normal exit has to be established before the output means anything.
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  if (row.copied) {
    ExpectCopied(result);
  } else {
    ExpectFailure(result, "Insufficient disk space - ZELK\\CHAIN.TXT");
  }
  for (const std::string& name : names) {
    EXPECT_EQ(ReadFile(dir_ / ("ZELK/" + name)), row.copied ? contents : old) << name;
  }
  // An exact listing also catches a temporary file left beside the destination.
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), names);
}

// The limit applies to the offset written, not to growth. In the third row the file shrinks from
// 300 to 200 KiB, yet writing still stops at 100 KiB; the old bytes past that point are untouched,
// and those before it can be put back under the same limit.
const FileSizeLimitRow kFileSizeLimitRows[] = {
    {"ReplacedFileOverTheLimit", false, kKiB, 200 * kKiB, 100 * kKiB, false},
    {"FileGrowingInPlaceOverTheLimit", true, kKiB, 200 * kKiB, 100 * kKiB, false},
    {"InPlaceWriteStoppedAtTheLimitIsWrittenBack", true, 300 * kKiB, 200 * kKiB, 100 * kKiB, false},
    {"ReplacedWithinTheLimit", false, kKiB, 50 * kKiB, 100 * kKiB, true},
    {"ShrunkInPlaceBelowTheLimit", true, 300 * kKiB, 50 * kKiB, 100 * kKiB, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, FileSizeLimits, ::testing::ValuesIn(kFileSizeLimitRows),
                         ::kvasdorn::testing_support::RowName());

// --- A disk that fills up part way ---

class KvasdornCommandOnSmallDisk : public KvasdornCommand {
 protected:
  void SetUp() override {
    disk_ = MountedTmpfs::Mount(dir_ / "DISK", "size=64k");
    if (!disk_) GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  // Releases the mount while dir_, which holds the mount point, still exists; after a skipped
  // SetUp the pointer is null and this does nothing.
  void TearDown() override { disk_.reset(); }
  std::unique_ptr<MountedTmpfs> disk_;
};

// The 200 KiB source lies outside the 64 KiB disk, so only the destination can run out of room.
TEST_F(KvasdornCommandOnSmallDisk, FullDiskLeavesDestinationAsItWas) {
  const std::string door(10 * 1024, 'd');
  WriteFile(dir_ / "DISK/CHAIN.TXT", door);
  // The mode is set explicitly so that the check after the failed copy can show it was kept along
  // with the contents.
  ASSERT_EQ(chmod((dir_ / "DISK/CHAIN.TXT").c_str(), 0640), 0);
  WriteFile(dir_ / "CHAIN.OUT", std::string(200 * 1024, 'n'));
  ExpectFailure(Line("COPY CHAIN.OUT DISK\\CHAIN.TXT"),
                "Insufficient disk space - DISK\\CHAIN.TXT");
  EXPECT_EQ(ReadFile(dir_ / "DISK/CHAIN.TXT"), door);
  EXPECT_EQ(FileMode(dir_ / "DISK/CHAIN.TXT"), 0640u);
  EXPECT_EQ(ListDirectory(dir_ / "DISK"), std::vector<std::string>{"CHAIN.TXT"});
}

// Written in place, a full disk must still be found before the first byte changes.
TEST_F(KvasdornCommandOnSmallDisk, FullDiskLeavesHardLinkedDestinationAsItWas) {
  const std::string door(10 * 1024, 'd');
  WriteFile(dir_ / "DISK/CHAIN.TXT", door);
  ASSERT_EQ(link((dir_ / "DISK/CHAIN.TXT").c_str(), (dir_ / "DISK/NODE1.TXT").c_str()), 0);
  WriteFile(dir_ / "CHAIN.OUT", std::string(200 * 1024, 'n'));
  ExpectFailure(Line("COPY CHAIN.OUT DISK\\CHAIN.TXT"),
                "Insufficient disk space - DISK\\CHAIN.TXT");
  EXPECT_EQ(ReadFile(dir_ / "DISK/CHAIN.TXT"), door);
  EXPECT_EQ(ReadFile(dir_ / "DISK/NODE1.TXT"), door);
  EXPECT_EQ(ListDirectory(dir_ / "DISK"), (std::vector<std::string>{"CHAIN.TXT", "NODE1.TXT"}));
}

// The other side of the limit: 16 KiB fits in 64 KiB even while the 3-byte old file still takes up
// room.
TEST_F(KvasdornCommandOnSmallDisk, FittingCopyStillSucceeds) {
  WriteFile(dir_ / "DISK/CHAIN.TXT", "old");
  WriteFile(dir_ / "CHAIN.OUT", std::string(16 * 1024, 'n'));
  ExpectCopied(Line("COPY CHAIN.OUT DISK\\CHAIN.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "DISK/CHAIN.TXT"), std::string(16 * 1024, 'n'));
  EXPECT_EQ(ListDirectory(dir_ / "DISK"), std::vector<std::string>{"CHAIN.TXT"});
}

}  // namespace
}  // namespace kvasdorn::e2e
