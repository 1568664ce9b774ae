// Boards as sysops set them up, run by a node user: the door file reached through a link,
// a board shared by a group, a board directory the node user may not write. The door
// file kvasdorn-command leaves must keep that set-up, so that the next caller's door
// file is the one the door sees.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "e2e/host_failures_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e::host_failures {
namespace {

using ::kvasdorn::testing_support::PrintTo;

constexpr int kStatusFor2400 = 6;
constexpr int kStatusFor38400 = 2;
constexpr gid_t kSharedGroup = 100;
constexpr uid_t kSecondNodeUser = 65533;
constexpr mode_t kSharedMode = 0664;
constexpr mode_t kClosedDirectory = 0755;
constexpr mode_t kOpenToAll = 0666;

class BoardSetUpTest : public UnprivilegedBoardTest {
 protected:
  RunResult RunAsNode(std::optional<uid_t> user, std::vector<gid_t> groups = {}) {
    RunOptions run = KvasdornOptions();
    run.user = user;
    run.group = identity_.group;
    run.supplementary_groups = std::move(groups);
    return RunBinary(run);
  }
  // The installed door file and the exit status that its last line gives.
  void ExpectInstalled(const RunResult& result, const std::vector<std::string>& lines, int status,
                       const std::string& door_file) {
    EXPECT_EQ(result.standard_output, kCopied);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.exit_status, status);
    EXPECT_EQ(ReadFile(door_file), AsChainOut(Corrected(lines)));
  }
};

// The board writes each caller's door file at the node's own path; the board directory
// reaches it by another name. After the first caller the name must still lead there.
enum class OtherName { SymbolicLink, HardLink };

struct OtherNameRow {
  const char* name;
  OtherName kind;
};

class NodeDoorFiles : public BoardSetUpTest, public testing::WithParamInterface<OtherNameRow> {};

TEST_P(NodeDoorFiles, NextCallerIsSeenThroughTheBoardsName) {
  const std::string node_door = dir_ / "NODE1/CHAIN.TXT";
  MakeDirectory(dir_ / "NODE1");
  HandOver(dir_ / "NODE1");
  HandOver(dir_ / "ZELK");
  const std::vector<std::string> first = DoorLines(33, 0, "2400");
  WriteFile(node_door, AsDosText(first));
  HandOver(node_door);
  if (GetParam().kind == OtherName::SymbolicLink) {
    ASSERT_EQ(symlink("../NODE1/CHAIN.TXT", DoorFile().c_str()), 0);
  } else {
    ASSERT_EQ(link(node_door.c_str(), DoorFile().c_str()), 0);
  }
  ExpectInstalled(RunAsNode(identity_.user), first, kStatusFor2400, node_door);

  const std::vector<std::string> second = DoorLines(33, 0, "38400");
  WriteFile(node_door, AsDosText(second));
  ExpectInstalled(RunAsNode(identity_.user), second, kStatusFor38400, node_door);
  EXPECT_EQ(ReadFile(DoorFile()), AsChainOut(Corrected(second)));
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_EQ(ListDirectory(dir_ / "NODE1"), std::vector<std::string>{"CHAIN.TXT"});
}

INSTANTIATE_TEST_SUITE_P(Names, NodeDoorFiles,
                         testing::Values(OtherNameRow{"SymbolicLink", OtherName::SymbolicLink},
                                         OtherNameRow{"HardLink", OtherName::HardLink}),
                         ::kvasdorn::testing_support::RowName());

// root:users, mode 0664, node users in users: each node in turn installs the door file.
TEST_F(BoardSetUpTest, BoardSharedByGroupStaysOpenToTheNextNode) {
  if (!identity_.user) GTEST_SKIP() << "node users of a shared group need root";
  ASSERT_EQ(chown((dir_ / "ZELK").c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(chmod((dir_ / "ZELK").c_str(), 0775), 0);
  ASSERT_EQ(chmod(Node().c_str(), 0777), 0);
  const std::vector<std::string> lines = DoorLines(33);
  WriteFile(DoorFile(), AsDosText(lines));
  ASSERT_EQ(chown(DoorFile().c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(chmod(DoorFile().c_str(), kSharedMode), 0);
  for (const uid_t node_user : {*identity_.user, kSecondNodeUser}) {
    SCOPED_TRACE(node_user);
    WriteFile(DoorFile(), AsDosText(lines));
    std::remove(ChainOut().c_str());  // each node has its own; here they take turns
    ExpectInstalled(RunAsNode(node_user, {kSharedGroup}), lines, kStatusFor2400, DoorFile());
    struct stat status {};
    ASSERT_EQ(stat(DoorFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, kSharedGroup);
    EXPECT_EQ(status.st_mode & 07777, kSharedMode);
  }
}

// The board directory belongs to the sysop; the node user may write the door file only.
TEST_F(BoardSetUpTest, ClosedBoardDirectoryStillGetsTheDoorFile) {
  if (!identity_.user) GTEST_SKIP() << "a directory closed to the node user needs root";
  ASSERT_EQ(chmod((dir_ / "ZELK").c_str(), kClosedDirectory), 0);
  const std::vector<std::string> lines = DoorLines(33);
  WriteFile(DoorFile(), AsDosText(lines));
  ASSERT_EQ(chmod(DoorFile().c_str(), kOpenToAll), 0);
  ExpectInstalled(RunAsNode(identity_.user), lines, kStatusFor2400, DoorFile());
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

}  // namespace
}  // namespace kvasdorn::e2e::host_failures
