// The replace of the destination, end to end: the new contents flushed before the rename
// and the directory after it, the old file's spelling, mode, owner and group kept, a new
// file's mode from the umask, and the files the user may not replace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

TEST_F(KvasdornCommand, ReplacesTheProgramsDoorFile) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "ZELK/CHAIN.TXT", "old door file, longer than the new one\r\n");
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  ExpectCopied(Line("COPY CHAIN.OUT \\" + AsDosPath(dir_.path().substr(1)) + "\\ZELK\\CHAIN.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), AllBytes());
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

// Nothing fails an fsync here, so the order of the calls is watched: the new contents must
// be flushed before they take the old file's name, or a crash could leave the name on an
// empty file, and the directory after the rename.

TEST_F(KvasdornCommand, NewContentsAreFlushedBeforeTheyTakeTheNameAndTheDirectoryAfter) {
  const std::optional<std::string> strace = FindStrace();
  if (!strace) SKIP_WITHOUT_STRACE("strace is not installed: the order of fsync and rename unseen");
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  WriteFile(dir_ / "CHAIN.TXT", "old door file\r\n");
  const std::string trace = dir_ / "trace.log";
  RunOptions options = Options();
  // The leak check of a sanitized build cannot run under ptrace; other builds ignore this.
  options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  options.argv = {*strace,
                  "-f",
                  "-y",
                  "-o",
                  trace,
                  "-e",
                  "trace=fsync,fdatasync,rename,renameat,renameat2",
                  kCommand,
                  "/C",
                  "COPY CHAIN.OUT CHAIN.TXT"};
  ExpectCopied(RunBinary(options));
  ASSERT_EQ(ReadFile(dir_ / "CHAIN.TXT"), AllBytes());

  // A flush of a file (not of the directory, whose own path strace shows) before the rename.
  const std::string log = ReadFile(trace);
  const std::size_t renamed = log.find(" rename");
  ASSERT_NE(renamed, std::string::npos) << log;
  const std::string directory_flush = "<" + dir_.path() + ">)";
  bool flushed = false;
  for (std::size_t at = log.find("fsync("); at < renamed; at = log.find("fsync(", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    flushed = flushed || (line.find(directory_flush) == std::string::npos && line.ends_with("= 0"));
  }
  EXPECT_TRUE(flushed) << log;

  // The directory after it: until then a crash may bring the old file back under the name.
  bool directory_flushed = false;
  for (std::size_t at = log.find("fsync(", renamed); at != std::string::npos;
       at = log.find("fsync(", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    directory_flushed = directory_flushed ||
                        (line.find(directory_flush) != std::string::npos && line.ends_with("= 0"));
  }
  EXPECT_TRUE(directory_flushed) << log;
}

TEST_F(KvasdornCommand, ExistingDestinationKeepsItsHostSpellingAndPermissions) {
  MakeDirectory(dir_ / "Zelk");
  WriteFile(dir_ / "Zelk/Chain.Txt", "old");
  ASSERT_EQ(chmod((dir_ / "Zelk/Chain.Txt").c_str(), 0604), 0);
  WriteFile(dir_ / "Chain.Out", "new bytes");
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  EXPECT_EQ(ListDirectory(dir_ / "Zelk"), std::vector<std::string>{"Chain.Txt"});
  EXPECT_EQ(ReadFile(dir_ / "Zelk/Chain.Txt"), "new bytes");
  EXPECT_EQ(FileMode(dir_ / "Zelk/Chain.Txt"), 0604u);
}

TEST_F(KvasdornCommand, ExistingDestinationKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
  WriteFile(dir_ / "CHAIN.TXT", "old");
  ASSERT_EQ(chown((dir_ / "CHAIN.TXT").c_str(), kNobody, kNobody), 0);
  WriteFile(dir_ / "CHAIN.OUT", "new");
  ExpectCopied(Line("COPY CHAIN.OUT CHAIN.TXT"));
  struct stat status {};
  ASSERT_EQ(stat((dir_ / "CHAIN.TXT").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "new");
}

struct UmaskRow {
  const char* name;
  mode_t umask;
  mode_t mode;
};

class NewFileModes : public KvasdornCommand, public ::testing::WithParamInterface<UmaskRow> {};

TEST_P(NewFileModes, AreDefaultLessUmask) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ASSERT_EQ(chmod((dir_ / "CHAIN.OUT").c_str(), 0600), 0);
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT NEW"});
  options.umask = GetParam().umask;
  ExpectCopied(RunBinary(options));
  EXPECT_EQ(FileMode(dir_ / "NEW"), GetParam().mode);
}

const UmaskRow kUmaskRows[] = {
    {"Usual", 022, 0644},
    {"GroupOnly", 027, 0640},
    {"None", 0, 0666},
};

INSTANTIATE_TEST_SUITE_P(Rows, NewFileModes, ::testing::ValuesIn(kUmaskRows),
                         ::kvasdorn::testing_support::RowName());

// A board shared by a group: root owns the door file and the directory, the node users
// are members of the group. The owner cannot be kept by them; the group can, and must.

struct SharedGroupRow {
  const char* name;
  std::vector<gid_t> groups;  // the node user's supplementary groups
  gid_t group_after;
};

class SharedBoards : public KvasdornCommandAsNobody,
                     public ::testing::WithParamInterface<SharedGroupRow> {};

TEST_P(SharedBoards, KeepTheGroupWhereTheUserMay) {
  if (IsSkipped()) return;
  MakeDirectory(dir_ / "ZELK", 0777);
  WriteFile(dir_ / "ZELK/CHAIN.TXT", "old");
  ASSERT_EQ(chown((dir_ / "ZELK").c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(chmod((dir_ / "ZELK").c_str(), 0777), 0);
  ASSERT_EQ(chown((dir_ / "ZELK/CHAIN.TXT").c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(chmod((dir_ / "ZELK/CHAIN.TXT").c_str(), 0666), 0);
  WriteFile(dir_ / "CHAIN.OUT", "new");
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"});
  options.user = kNobody;
  options.group = kNobody;
  options.supplementary_groups = GetParam().groups;
  ExpectCopied(RunBinary(options));
  const struct stat status = EntryStatus(dir_ / "ZELK/CHAIN.TXT");
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, GetParam().group_after);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), "new");
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

const SharedGroupRow kSharedGroupRows[] = {
    {"MemberKeepsTheGroup", {kSharedGroup}, kSharedGroup},
    {"OutsiderGetsTheirOwn", {}, kNobody},
};

INSTANTIATE_TEST_SUITE_P(Rows, SharedBoards, ::testing::ValuesIn(kSharedGroupRows),
                         ::kvasdorn::testing_support::RowName());

TEST_F(KvasdornCommandAsNobody, ReadOnlyDestinationIsAccessDenied) {
  MakeDirectory(dir_ / "OPEN", 0777);
  WriteFile(dir_ / "CHAIN.OUT", "new");
  WriteFile(dir_ / "OPEN/CHAIN.TXT", "door");
  ASSERT_EQ(chown((dir_ / "OPEN/CHAIN.TXT").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod((dir_ / "OPEN/CHAIN.TXT").c_str(), 0444), 0);
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT OPEN\\CHAIN.TXT"), "Access denied - OPEN\\CHAIN.TXT");
  EXPECT_EQ(ReadFile(dir_ / "OPEN/CHAIN.TXT"), "door");
  EXPECT_EQ(ListDirectory(dir_ / "OPEN"), std::vector<std::string>{"CHAIN.TXT"});
}

}  // namespace
}  // namespace kvasdorn::e2e
