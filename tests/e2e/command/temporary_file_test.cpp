// The temporary file of a replace, end to end: the ways it is named, what a killed copy
// leaves, and the next copy's removal of its own user's stale ones only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

constexpr std::time_t kTwoHours = 2 * 60 * 60;

// Run as root and as nobody: a copy removes only its own user's stale temporary files.
struct LeftoverEntry {
  const char* name;
  enum Kind { kFile, kDirectory, kLink } kind;
  bool ours;  // owned by the user who runs the copy
  bool stale;
  bool removed;
};

const LeftoverEntry kLeftovers[] = {
    {".kvasdorn-copy-Ab3xY9", LeftoverEntry::kFile, true, true, true},
    {".kvasdorn-copy-Zz0000", LeftoverEntry::kFile, true, true, true},
    {".kvasdorn-copy-Fresh1", LeftoverEntry::kFile, true, false, false},
    {".kvasdorn-copy-Other1", LeftoverEntry::kFile, false, true, false},
    {".kvasdorn-copy-abc", LeftoverEntry::kFile, true, true, false},
    {".kvasdorn-copy-abcdef.bak", LeftoverEntry::kFile, true, true, false},
    {".kvasdorn-copy-ab-def", LeftoverEntry::kFile, true, true, false},
    {"kvasdorn-copy-abcdef", LeftoverEntry::kFile, true, true, false},
    {"_kvasdorn-copy-abcdef", LeftoverEntry::kFile, true, true, false},
    {".kvasdorn-copy-Dir000", LeftoverEntry::kDirectory, true, true, false},
    {".kvasdorn-copy-Lnk000", LeftoverEntry::kLink, true, true, false},
};

// Whose copy it is: root's, or a node user's.
struct UserRow {
  const char* name;
  bool as_nobody;
};

class StaleTemporaries : public KvasdornCommand, public ::testing::WithParamInterface<UserRow> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "files of two users need root";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    MakeDirectory(dir_ / "ZELK", 0777);
  }
  bool AsNobody() const { return GetParam().as_nobody; }
  uid_t Runner() const { return AsNobody() ? kNobody : 0; }
  uid_t Other() const { return AsNobody() ? 0 : kNobody; }

  void Plant(const LeftoverEntry& entry) {
    const std::string path = dir_ / ("ZELK/" + std::string(entry.name));
    switch (entry.kind) {
      case LeftoverEntry::kFile:
        WriteFile(path, "bytes of a killed copy");
        break;
      case LeftoverEntry::kDirectory:
        MakeDirectory(path);
        break;
      case LeftoverEntry::kLink:
        WriteFile(dir_ / "STALE", "a stale file of ours elsewhere");
        ASSERT_EQ(lchown((dir_ / "STALE").c_str(), Runner(), Runner()), 0);
        MakeOlder(dir_ / "STALE", kTwoHours);
        MakeLink(dir_ / "STALE", path);
        break;
    }
    const uid_t owner = entry.ours ? Runner() : Other();
    ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
    if (entry.stale) MakeOlder(path, kTwoHours);
  }
};

TEST_P(StaleTemporaries, NextCopyRemovesOnlyItsUsersStaleOnes) {
  WriteFile(dir_ / "CHAIN.OUT", "new");
  WriteFile(dir_ / "ZELK/CHAIN.TXT", "old");
  ASSERT_EQ(chown((dir_ / "ZELK/CHAIN.TXT").c_str(), Runner(), Runner()), 0);
  std::vector<std::string> kept = {"CHAIN.TXT"};
  for (const LeftoverEntry& entry : kLeftovers) {
    Plant(entry);
    if (!entry.removed) kept.push_back(entry.name);
  }
  std::sort(kept.begin(), kept.end());
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"});
  if (AsNobody()) options.user = options.group = kNobody;
  ExpectCopied(RunBinary(options));
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), "new");
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), kept);
  EXPECT_EQ(ReadFile(dir_ / "STALE"), "a stale file of ours elsewhere");
}

const UserRow kUserRows[] = {
    {"AsRoot", false},
    {"AsNobody", true},
};

INSTANTIATE_TEST_SUITE_P(Users, StaleTemporaries, ::testing::ValuesIn(kUserRows),
                         ::kvasdorn::testing_support::RowName());

// The one instant a killed copy still leaves a file: after naming it, before the rename.
// strace stops the copy there; the file it leaves is the pattern's, and once stale the
// next copy into the directory takes it away.
TEST_F(KvasdornCommand, CopyKilledAtTheRenameLeavesARecognisedFileTheNextCopyRemoves) {
  constexpr const char* kStrace = "/usr/bin/strace";
  if (access(kStrace, X_OK) != 0)
    SKIP_WITHOUT_STRACE("needs strace to stop the copy at its rename");
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "ZELK/CHAIN.TXT", "old");
  WriteFile(dir_ / "CHAIN.OUT", "new");
  RunOptions killed = Options();
  killed.argv = {kStrace,
                 "-f",
                 "-o",
                 "/dev/null",
                 "-e",
                 "trace=rename,renameat,renameat2",
                 "-e",
                 "inject=rename,renameat,renameat2:signal=SIGKILL",
                 kCommand,
                 "/C",
                 "COPY CHAIN.OUT ZELK\\CHAIN.TXT"};
  const RunResult result = RunBinary(killed);
  ASSERT_EQ(result.start_error, 0);
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), "old");
  std::vector<std::string> names = ListDirectory(dir_ / "ZELK");
  ASSERT_EQ(names.size(), 2u) << "strace did not stop the copy at its rename";
  const std::string left = names[0];
  EXPECT_TRUE(left.starts_with(".kvasdorn-copy-")) << left;
  EXPECT_EQ(ReadFile(dir_ / ("ZELK/" + left)), "new");

  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), (std::vector<std::string>{left, "CHAIN.TXT"}))
      << "a fresh one may belong to a copy still running";
  MakeOlder(dir_ / ("ZELK/" + left), kTwoHours);
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), "new");
}

// An unnamed temporary file is named by its descriptor where the kernel allows that,
// through /proc where it does not, and a copy without either starts again in a named file.
// strace plays the older kernel (the first linkat refused as it refuses) and the missing
// /proc (every access refused: a dynamic loader asks first); the destination is new, so
// that the copy itself asks nothing else. Each way leaves only the copy.
struct NamingRow {
  const char* name;
  std::vector<std::string> injections;
  std::string link_shows;  // in the one linkat that succeeds; empty where none may
};

class TemporaryNaming : public KvasdornCommand, public ::testing::WithParamInterface<NamingRow> {};

TEST_P(TemporaryNaming, LeavesOnlyTheCopy) {
  constexpr const char* kStrace = "/usr/bin/strace";
  if (access(kStrace, X_OK) != 0) SKIP_WITHOUT_STRACE("needs strace to refuse the calls");
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "CHAIN.OUT", "new");
  const std::string trace = dir_ / "trace";
  RunOptions traced = Options();
  traced.environment.push_back("ASAN_OPTIONS=detect_leaks=0");  // LeakSanitizer refuses ptrace
  traced.argv = {kStrace, "-o", trace, "-e", "trace=linkat,access"};
  for (const std::string& injection : GetParam().injections) {
    traced.argv.insert(traced.argv.end(), {"-e", injection});
  }
  traced.argv.insert(traced.argv.end(), {kCommand, "/C", "COPY CHAIN.OUT ZELK\\NEW.TXT"});
  ExpectCopied(RunBinary(traced));
  EXPECT_EQ(ReadFile(dir_ / "ZELK/NEW.TXT"), "new");
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"NEW.TXT"});
  std::vector<std::string> linked;
  std::istringstream lines(ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("linkat(") && line.ends_with(" = 0")) linked.push_back(line);
  }
  if (GetParam().link_shows.empty()) {
    EXPECT_EQ(linked, std::vector<std::string>{});
  } else {
    ASSERT_EQ(linked.size(), 1u) << ReadFile(trace);
    EXPECT_NE(linked[0].find(GetParam().link_shows), std::string::npos) << linked[0];
  }
}

const NamingRow kNamingRows[] = {
    {"ByDescriptor", {}, ", \"\", AT_FDCWD, "},
    {"ThroughProc", {"inject=linkat:error=ENOENT:when=1"}, "(AT_FDCWD, \"/proc/self/fd/"},
    {"NamedFromTheStart", {"inject=linkat:error=ENOENT:when=1", "inject=access:error=ENOENT"}, ""},
};

INSTANTIATE_TEST_SUITE_P(Ways, TemporaryNaming, ::testing::ValuesIn(kNamingRows),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::e2e
