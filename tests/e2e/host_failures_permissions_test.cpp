// Files the running user may not read or write, met by kvasdorn run without privileges:
// the report names the file, and neither the door file nor CHAIN.OUT changes.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/host_failures_support.h"

namespace kvasdorn::e2e::host_failures {
namespace {

constexpr mode_t kNoAccess = 0000;
constexpr mode_t kReadOnly = 0444;
constexpr mode_t kReadable = 0644;
constexpr std::string_view kOldChainOut = "an earlier CHAIN.OUT\r\n";

class UnprivilegedTest : public UnprivilegedBoardTest {
 protected:
  void SetMode(const std::string& path, mode_t mode) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }

  RunResult RunUnprivileged() {
    RunOptions run = KvasdornOptions();
    run.user = identity_.user;
    run.group = identity_.group;
    return RunBinary(run);
  }
};

// The same user and directories with nothing taken away: the failures below come from
// the one file's mode, not from the set-up.
TEST_F(UnprivilegedTest, ReadableDoorFileIsInstalled) {
  const std::vector<std::string> lines = DoorLines(33);
  WriteFile(DoorFile(), AsDosText(lines));
  HandOver(dir_ / "ZELK");
  HandOver(DoorFile());
  const RunResult result = RunUnprivileged();
  EXPECT_EQ(result.exit_status, 6);
  EXPECT_EQ(result.standard_output, kCopied);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(ReadFile(DoorFile()), AsChainOut(Corrected(lines)));
}

TEST_F(UnprivilegedTest, UnreadableDoorFileIsStatus91) {
  const std::string door = AsDosText(DoorLines(33));
  WriteFile(DoorFile(), door);
  SetMode(DoorFile(), kNoAccess);
  const RunResult result = RunUnprivileged();
  SetMode(DoorFile(), kReadable);
  EXPECT_EQ(result.exit_status, 99);
  EXPECT_EQ(result.standard_error, Report("QV: File status 91 on C:CHAIN.TXT", "0040"));
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(ReadFile(DoorFile()), door);
  EXPECT_TRUE(ListDirectory(Node()).empty()) << "CHAIN.OUT is not created";
}

TEST_F(UnprivilegedTest, ReadOnlyChainOutIsStatus91) {
  const std::string door = AsDosText(DoorLines(33));
  WriteFile(DoorFile(), door);
  WriteFile(ChainOut(), kOldChainOut);
  HandOver(ChainOut());
  SetMode(ChainOut(), kReadOnly);
  const RunResult result = RunUnprivileged();
  EXPECT_EQ(result.exit_status, 99);
  EXPECT_EQ(result.standard_error, Report("QV: File status 91 on C:CHAIN.OUT", "0046"));
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(ReadFile(DoorFile()), door);
  EXPECT_EQ(ReadFile(ChainOut()), kOldChainOut);
  EXPECT_EQ(FileMode(ChainOut()), kReadOnly);
  EXPECT_EQ(ListDirectory(Node()), std::vector<std::string>{"CHAIN.OUT"});
}

// A door file the node may read but not write: the COPY the program starts is refused.
// The reason, with the door file's name as the COPY line wrote it, reaches standard error,
// where the sysop's log keeps it; the door file and the board's directory are as they
// were, and the corrected copy waits in CHAIN.OUT.
TEST_F(UnprivilegedTest, RefusedCopyIsToldOnStandardErrorAndLeavesNothingBehind) {
  const std::vector<std::string> lines = DoorLines(33);
  const std::string door = AsDosText(lines);
  WriteFile(DoorFile(), door);
  HandOver(dir_ / "ZELK");
  SetMode(DoorFile(), kReadOnly);
  const RunResult result = RunUnprivileged();
  const std::string refusal = "Access denied - " + Board() + "CHAIN.TXT\n";
  EXPECT_EQ(result.exit_status, 6);
  EXPECT_EQ(result.standard_error, refusal);
  EXPECT_EQ(result.standard_output, refusal + std::string(kNotCopied));
  EXPECT_EQ(ReadFile(DoorFile()), door);
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_EQ(ReadFile(ChainOut()), AsChainOut(Corrected(lines)));
}

// A board directory shared the usual way, sticky and open to all, with a door file the
// sysop owns and every node may write: no node may rename it away, and each still gets
// the corrected door file, written in place.
TEST_F(UnprivilegedTest, DoorFileInStickyBoardDirectoryIsInstalled) {
  if (geteuid() != 0) GTEST_SKIP() << "a door file of another owner needs root";
  const std::vector<std::string> lines = DoorLines(33);
  WriteFile(DoorFile(), AsDosText(lines));
  SetMode(dir_ / "ZELK", 01777);
  SetMode(DoorFile(), 0666);
  const RunResult result = RunUnprivileged();
  EXPECT_EQ(result.exit_status, 6);
  EXPECT_EQ(result.standard_output, kCopied);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(ReadFile(DoorFile()), AsChainOut(Corrected(lines)));
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

}  // namespace
}  // namespace kvasdorn::e2e::host_failures
