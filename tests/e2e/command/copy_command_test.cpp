// COPY, end to end: every byte of the source, the names it resolves (case, directories,
// no destination, the file onto itself), regular files only, the source the user may read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// The destination is typed in lower case, yet a file that does not exist yet is created in upper
// case. The listing also shows that no temporary file stays behind.
TEST_F(KvasdornCommand, CopiesEveryByteToNewUpperCaseFile) {
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  ExpectCopied(Line("COPY chain.out chain.new"));
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.NEW", "CHAIN.OUT"}));
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.NEW"), AllBytes());
}

TEST_F(KvasdornCommand, CopiesEmptyFile) {
  WriteFile(dir_ / "CHAIN.OUT", "");
  ExpectCopied(Line("COPY CHAIN.OUT NEW"));
  EXPECT_EQ(ReadFile(dir_ / "NEW"), "");
}

// Both names differ in case from their host entries. The old chain.txt takes the new contents
// under its own spelling, and no second CHAIN.TXT appears beside it.
TEST_F(KvasdornCommand, CaseInsensitiveSourceAndDestination) {
  WriteFile(dir_ / "Chain.Out", "new");
  WriteFile(dir_ / "chain.txt", "old");
  ExpectCopied(Line("copy CHAIN.OUT Chain.Txt"));
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"Chain.Out", "chain.txt"}));
  EXPECT_EQ(ReadFile(dir_ / "chain.txt"), "new");
}

// The directory is found whatever its case and keeps its spelling. The file inside is new, so it
// becomes CHAIN.OUT although both the line and the source entry say chain.out.
TEST_F(KvasdornCommand, DestinationDirectoryReceivesTheSourcesName) {
  MakeDirectory(dir_ / "Zelk");
  WriteFile(dir_ / "chain.out", "x");
  ExpectCopied(Line("COPY chain.out zelk"));
  EXPECT_EQ(ListDirectory(dir_ / "Zelk"), std::vector<std::string>{"CHAIN.OUT"});
  EXPECT_EQ(ReadFile(dir_ / "Zelk/CHAIN.OUT"), "x");
}

// Here the directory already holds the name in another case, so that entry is replaced and keeps
// its spelling instead of gaining an upper-case neighbour.
TEST_F(KvasdornCommand, DestinationEndingInBackslashReceivesTheSourcesName) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "ZELK/Chain.out", "old");
  WriteFile(dir_ / "CHAIN.OUT", "new");
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\"));
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"Chain.out"});
  EXPECT_EQ(ReadFile(dir_ / "ZELK/Chain.out"), "new");
}

// Only the last part of the source path names the copy: zelk\chain.txt arrives as CHAIN.TXT in the
// working directory.
TEST_F(KvasdornCommand, NoDestinationCopiesIntoTheWorkingDirectory) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "ZELK/chain.txt", "door");
  ExpectCopied(Line("COPY zelk\\chain.txt"));
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "door");
}

// With no destination the target works out to the source itself. The contents are checked because
// opening the target for writing before noticing this would empty the file.
TEST_F(KvasdornCommand, NoDestinationForSourceInWorkingDirectoryIsOntoItself) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectFailure(Line("COPY CHAIN.OUT"), "File cannot be copied onto itself");
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"CHAIN.OUT"});
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.OUT"), "x");
}

// The two names differ as text and meet only once zelk\.. is resolved, so comparing the spellings
// would not catch this case.
TEST_F(KvasdornCommand, SameFileByAnotherSpellingIsOntoItself) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectFailure(Line("COPY chain.out zelk\\..\\CHAIN.OUT"), "File cannot be copied onto itself");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.OUT"), "x");
}

// Writing to a pipe nobody reads raises SIGPIPE, which by default ends the process. The exited
// check shows that no signal did so, and the lost message must not turn a finished copy into a
// failure.
TEST_F(KvasdornCommand, StandardOutputToClosedPipeStillCopiesAndSucceeds) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT NEW"});
  options.standard_output = Stream::ClosedPipe();
  const RunResult result = RunBinary(options);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile(dir_ / "NEW"), "x");
}

// --- Only regular files are copied, and the copy never waits on a FIFO ---

struct SpecialRow {
  const char* name;
  const char* line;
  const char* device;  // SPECIAL links to it; empty: SPECIAL is a FIFO
};

class SpecialFiles : public KvasdornCommand, public ::testing::WithParamInterface<SpecialRow> {};

TEST_P(SpecialFiles, AreRefusedAsSourceOrDestination) {
  WriteFile(dir_ / "CHAIN.OUT", "new");
  const std::string special = dir_ / "SPECIAL";
  // The row's pointer becomes a std::string, so a FIFO row must hold an empty string and not a
  // null pointer.
  const std::string device = GetParam().device;
  ASSERT_EQ(
      device.empty() ? mkfifo(special.c_str(), 0644) : symlink(device.c_str(), special.c_str()), 0);
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", GetParam().line});
  // Opening a FIFO with no partner can block and /dev/zero never ends, so the limit turns a hang
  // into a failed test.
  options.time_limit_seconds = 60;
  const RunResult result = RunBinary(options);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  ExpectFailure(result, "Access denied - SPECIAL");
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.OUT", "SPECIAL"}));
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.OUT"), "new");
  struct stat status {};
  // lstat looks at the entry itself; stat would follow the link to the device, and S_ISLNK could
  // not hold.
  ASSERT_EQ(lstat(special.c_str(), &status), 0);
  EXPECT_EQ(device.empty() ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode), true)
      << "the entry is left as it was";
}

// CHAIN.OUT is the other name in each row, as source or as destination, so one check that it still
// holds "new" covers both directions.
const SpecialRow kSpecialRows[] = {
    {"NullDeviceSource", "COPY SPECIAL CHAIN.OUT", "/dev/null"},
    {"ZeroDeviceSource", "COPY SPECIAL CHAIN.OUT", "/dev/zero"},
    {"FifoSource", "COPY SPECIAL CHAIN.OUT", ""},
    {"NullDeviceDestination", "COPY CHAIN.OUT SPECIAL", "/dev/null"},
    {"FifoDestination", "COPY CHAIN.OUT SPECIAL", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, SpecialFiles, ::testing::ValuesIn(kSpecialRows),
                         ::kvasdorn::testing_support::RowName());

// The program writes the lower-case spelling first; the COPY line names it in upper case.
TEST_F(KvasdornCommand, OfTwoSpellingsCopiesTheOneTheProgramFinds) {
  // Needs a host file system that tells case apart. An exact match does not win: CHAIN.OUT on the
  // line is read from chain.out, and ZELK leads into zelk. The differing contents show which entry
  // was read and which was written.
  WriteFile(dir_ / "chain.out", "written");
  WriteFile(dir_ / "CHAIN.OUT", "stale");
  MakeDirectory(dir_ / "zelk");
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "zelk/CHAIN.TXT", "read");
  WriteFile(dir_ / "ZELK/CHAIN.TXT", "other");
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "zelk/CHAIN.TXT"), "written");
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), "other");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.OUT"), "stale");
}

// Root passes over permission bits, so the copy runs as another user. OPEN is writable by
// everyone, which leaves the source's mode 0600 as the only cause of the refusal. The empty
// listing shows that no partial file was left there.
TEST_F(KvasdornCommandAsNobody, UnreadableSourceIsAccessDenied) {
  WriteFile(dir_ / "CHAIN.OUT", "secret");
  ASSERT_EQ(chmod((dir_ / "CHAIN.OUT").c_str(), 0600), 0);
  MakeDirectory(dir_ / "OPEN", 0777);
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT OPEN\\NEW"), "Access denied - CHAIN.OUT");
  EXPECT_EQ(ListDirectory(dir_ / "OPEN"), std::vector<std::string>{});
}

}  // namespace
}  // namespace kvasdorn::e2e
