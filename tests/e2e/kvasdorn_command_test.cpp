// kvasdorn-command end to end: its own command line, the word splitter, and COPY's
// messages, exit statuses and atomic replace, run as a real process in a fresh directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

constexpr const char* kCommand = KVASDORN_COMMAND_BINARY;
constexpr uid_t kNobody = 65534;

std::string Failure(const std::string& line) { return line + "\n" + std::string(kNotCopied); }

// Every byte value, the end mark and line ends among them.
std::string AllBytes() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  }
  return bytes + "\r\n\x1A";
}

// The status of `path` itself, a link not followed.
struct stat EntryStatus(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// The text of the link at `path`, or "(no link)".
std::string LinkText(const std::string& path) {
  char text[PATH_MAX];
  const ssize_t got = readlink(path.c_str(), text, sizeof text);
  return got < 0 ? "(no link)" : std::string(text, static_cast<std::size_t>(got));
}

void MakeLink(const std::string& text, const std::string& path) {
  ASSERT_EQ(symlink(text.c_str(), path.c_str()), 0) << path;
}

// Dates the entry `path` itself `seconds` back.
void MakeOlder(const std::string& path, std::time_t seconds) {
  const std::time_t then = std::time(nullptr) - seconds;
  const timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string AsDosPath(std::string host_path) {
  std::replace(host_path.begin(), host_path.end(), '/', '\\');
  return host_path;
}

class KvasdornCommand : public ::testing::Test {
 protected:
  RunResult Command(std::vector<std::string> arguments) {
    RunOptions options = Options();
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    return RunBinary(options);
  }
  // `text` as the one argument after /C, as the program passes it.
  RunResult Line(const std::string& text) { return Command({"/C", text}); }

  RunOptions Options() {
    RunOptions options;
    options.argv = {kCommand};
    options.environment = {"PATH=/usr/bin:/bin"};
    options.working_directory = dir_.path();
    return options;
  }

  void ExpectCopied(const RunResult& result) {
    EXPECT_EQ(result.start_error, 0);
    EXPECT_EQ(result.standard_output, kCopied);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.exit_status, 0);
  }
  // The cause goes to standard error as well, for a log that keeps only that.
  void ExpectFailure(const RunResult& result, const std::string& line) {
    EXPECT_EQ(result.start_error, 0);
    EXPECT_EQ(result.standard_output, Failure(line));
    EXPECT_EQ(result.standard_error, line + "\n");
    EXPECT_EQ(result.exit_status, 1);
  }

  TempDir dir_;
};

// --- Its own command line ---

TEST_F(KvasdornCommand, WithoutArgumentsPrintsUsageToStandardError) {
  const RunResult result = Command({});
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "Usage: kvasdorn-command /C COMMAND\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(KvasdornCommand, WithoutSlashCPrintsUsage) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  const RunResult result = Command({"COPY", "CHAIN.OUT", "NEW"});
  EXPECT_EQ(result.standard_error, "Usage: kvasdorn-command /C COMMAND\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_FALSE(FileExists(dir_ / "NEW"));
}

TEST_F(KvasdornCommand, SlashCInLowerCase) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectCopied(Command({"/c", "COPY CHAIN.OUT NEW"}));
  EXPECT_EQ(ReadFile(dir_ / "NEW"), "x");
}

TEST_F(KvasdornCommand, TextInSeveralArgumentsIsJoinedByBlanks) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectCopied(Command({"/C", "COPY", "CHAIN.OUT", "NEW"}));
  EXPECT_EQ(ReadFile(dir_ / "NEW"), "x");
}

TEST_F(KvasdornCommand, QuotedArgumentsJoinedKeepTheirBlanks) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectCopied(Command({"/C", "COPY", "CHAIN.OUT", "\"a", "b\""}));
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"A B", "CHAIN.OUT"}));
}

TEST_F(KvasdornCommand, EmptyLineDoesNothing) {
  const RunResult result = Command({"/C"});
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(KvasdornCommand, HelpAnswersOnStandardOutput) {
  const RunResult result = Command({"--help"});
  EXPECT_TRUE(result.standard_output.starts_with("Usage: kvasdorn-command /C COMMAND\n"))
      << result.standard_output;
  EXPECT_NE(result.standard_output.find("COPY SOURCE"), std::string::npos);
  EXPECT_TRUE(result.standard_output.ends_with("\nThe manual: man kvasdorn-command\n"));
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(KvasdornCommand, VersionIsTheProjectsVersion) {
  const RunResult result = Command({"--version"});
  EXPECT_EQ(result.standard_output, "kvasdorn-command " KVASDORN_VERSION "\n");
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(result.exit_status, 0);
}

// Only the query alone, spelled exactly, is answered; anything else wants its /C.
struct NotAQueryRow {
  const char* name;
  std::vector<std::string> arguments;
};

class NotAQuery : public KvasdornCommand, public ::testing::WithParamInterface<NotAQueryRow> {};

TEST_P(NotAQuery, PrintsTheUsage) {
  const RunResult result = Command(GetParam().arguments);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "Usage: kvasdorn-command /C COMMAND\n");
  EXPECT_EQ(result.exit_status, 1);
}

const NotAQueryRow kNotAQueryRows[] = {
    {"HelpAndMore", {"--help", "x"}},
    {"HelpInUpperCase", {"--HELP"}},
    {"VersionWithTrailingBlank", {"--version "}},
};

INSTANTIATE_TEST_SUITE_P(Rows, NotAQuery, ::testing::ValuesIn(kNotAQueryRows),
                         ::kvasdorn::testing_support::RowName());

struct UnknownRow {
  const char* name;
  std::string line;
};

class UnknownCommands : public KvasdornCommand, public ::testing::WithParamInterface<UnknownRow> {};

TEST_P(UnknownCommands, AreBadCommandOrFileName) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  const RunResult result = Line(GetParam().line);
  EXPECT_EQ(result.standard_output, "Bad command or file name\n");
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"CHAIN.OUT"});
}

const UnknownRow kUnknownRows[] = {
    {"OtherCommand", "DIR"},
    {"LongerWord", "COPYX CHAIN.OUT NEW"},
    {"OtherCommandInLowerCase", "del chain.out"},
    {"SwitchFirst", "/Y COPY CHAIN.OUT NEW"},
};

INSTANTIATE_TEST_SUITE_P(Rows, UnknownCommands, ::testing::ValuesIn(kUnknownRows),
                         ::kvasdorn::testing_support::RowName());

// --- Copying ---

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
// CI must see the traced tests run: there (CI=true, or KVASDORN_REQUIRE_STRACE=1) a
// missing strace fails them instead of skipping them.
bool StraceRequired() {
  const char* ci = std::getenv("CI");
  const char* required = std::getenv("KVASDORN_REQUIRE_STRACE");
  return (ci != nullptr && std::string_view(ci) == "true") ||
         (required != nullptr && std::string_view(required) == "1");
}

#define SKIP_WITHOUT_STRACE(reason)                \
  do {                                             \
    if (StraceRequired()) FAIL() << "CI: " reason; \
    GTEST_SKIP() << reason;                        \
  } while (false)

std::optional<std::string> FindStrace() {
  for (const char* candidate : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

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

TEST_F(KvasdornCommand, CaseInsensitiveSourceAndDestination) {
  WriteFile(dir_ / "Chain.Out", "new");
  WriteFile(dir_ / "chain.txt", "old");
  ExpectCopied(Line("copy CHAIN.OUT Chain.Txt"));
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"Chain.Out", "chain.txt"}));
  EXPECT_EQ(ReadFile(dir_ / "chain.txt"), "new");
}

TEST_F(KvasdornCommand, DestinationDirectoryReceivesTheSourcesName) {
  MakeDirectory(dir_ / "Zelk");
  WriteFile(dir_ / "chain.out", "x");
  ExpectCopied(Line("COPY chain.out zelk"));
  EXPECT_EQ(ListDirectory(dir_ / "Zelk"), std::vector<std::string>{"CHAIN.OUT"});
  EXPECT_EQ(ReadFile(dir_ / "Zelk/CHAIN.OUT"), "x");
}

TEST_F(KvasdornCommand, DestinationEndingInBackslashReceivesTheSourcesName) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "ZELK/Chain.out", "old");
  WriteFile(dir_ / "CHAIN.OUT", "new");
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\"));
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"Chain.out"});
  EXPECT_EQ(ReadFile(dir_ / "ZELK/Chain.out"), "new");
}

TEST_F(KvasdornCommand, NoDestinationCopiesIntoTheWorkingDirectory) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "ZELK/chain.txt", "door");
  ExpectCopied(Line("COPY zelk\\chain.txt"));
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "door");
}

TEST_F(KvasdornCommand, NoDestinationForSourceInWorkingDirectoryIsOntoItself) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectFailure(Line("COPY CHAIN.OUT"), "File cannot be copied onto itself");
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"CHAIN.OUT"});
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.OUT"), "x");
}

TEST_F(KvasdornCommand, SameFileByAnotherSpellingIsOntoItself) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectFailure(Line("COPY chain.out zelk\\..\\CHAIN.OUT"), "File cannot be copied onto itself");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.OUT"), "x");
}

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

// --- Failures: the message, and nothing changed ---

TEST_F(KvasdornCommand, MissingSourceNamesItAsWrittenAndLeavesDestination) {
  WriteFile(dir_ / "CHAIN.TXT", "door");
  ExpectFailure(Line("COPY chain.OUT CHAIN.TXT"), "File not found - chain.OUT");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "door");
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"CHAIN.TXT"});
}

struct FailureRow {
  const char* name;
  std::string line;
  std::string message;
};

class CopyFailures : public KvasdornCommand, public ::testing::WithParamInterface<FailureRow> {
 protected:
  void SetUp() override {
    MakeDirectory(dir_ / "ZELK");
    MakeDirectory(dir_ / "ZELK/CHAIN.OUT");
    WriteFile(dir_ / "CHAIN.OUT", "new");
    WriteFile(dir_ / "CHAIN.TXT", "door");
  }
};

TEST_P(CopyFailures, PrintTheCauseAndChangeNothing) {
  ExpectFailure(Line(GetParam().line), GetParam().message);
  EXPECT_EQ(ListDirectory(dir_.path()),
            (std::vector<std::string>{"CHAIN.OUT", "CHAIN.TXT", "ZELK"}));
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.OUT"});
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "door");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.OUT"), "new");
}

const FailureRow kFailureRows[] = {
    {"NoNames", "COPY", "Required parameter missing"},
    {"OnlySwitches", "COPY /B /Y", "Required parameter missing"},
    {"ThreeNames", "COPY CHAIN.OUT CHAIN.TXT THIRD", "Too many parameters"},
    {"UnknownSwitch", "COPY CHAIN.OUT CHAIN.TXT /Z", "Invalid switch - /Z"},
    {"UnknownSwitchKeepsItsSpelling", "COPY /bx CHAIN.OUT CHAIN.TXT", "Invalid switch - /bx"},
    {"UnknownSwitchBeforeTooManyNames", "COPY A B C /Q", "Invalid switch - /Q"},
    {"Wildcard", "COPY *.OUT CHAIN.TXT", "Invalid parameter"},
    {"Concatenation", "COPY CHAIN.OUT+CHAIN.TXT NEW", "Invalid parameter"},
    {"EmptyQuotedName", "COPY \"\" CHAIN.TXT", "Invalid parameter"},
    {"MissingSource", "COPY NONE.TXT CHAIN.TXT", "File not found - NONE.TXT"},
    {"SourceInMissingDirectory", "COPY NODIR\\CHAIN.OUT CHAIN.TXT",
     "Path not found - NODIR\\CHAIN.OUT"},
    {"SourceOnOtherDrive", "COPY D:CHAIN.OUT CHAIN.TXT", "Path not found - D:CHAIN.OUT"},
    {"SourceIsDirectory", "COPY ZELK CHAIN.TXT", "Access denied - ZELK"},
    {"DestinationInMissingDirectory", "COPY CHAIN.OUT NODIR\\CHAIN.TXT",
     "Path not found - NODIR\\CHAIN.TXT"},
    {"DestinationOnOtherDrive", "COPY CHAIN.OUT A:\\CHAIN.TXT", "Path not found - A:\\CHAIN.TXT"},
    {"DestinationWithEmptyComponent", "COPY CHAIN.OUT ZELK\\\\X", "Path not found - ZELK\\\\X"},
    {"DestinationNameIsADirectory", "COPY CHAIN.OUT ZELK\\", "Access denied - ZELK\\CHAIN.OUT"},
    {"DestinationInAbsentDirectoryAsWritten", "COPY CHAIN.OUT \\SRV\\ZELK\\CHAIN.TXT",
     "Path not found - \\SRV\\ZELK\\CHAIN.TXT"},
    {"DirectoryAsWrittenWithTheSourcesName", "COPY chain.out zelk",
     "Access denied - zelk\\chain.out"},
    {"SourceOntoItselfInUpperCase", "COPY chain.txt CHAIN.TXT",
     "File cannot be copied onto itself"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CopyFailures, ::testing::ValuesIn(kFailureRows),
                         ::kvasdorn::testing_support::RowName());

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
  const std::string device = GetParam().device;
  ASSERT_EQ(
      device.empty() ? mkfifo(special.c_str(), 0644) : symlink(device.c_str(), special.c_str()), 0);
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", GetParam().line});
  options.time_limit_seconds = 60;
  const RunResult result = RunBinary(options);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  ExpectFailure(result, "Access denied - SPECIAL");
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.OUT", "SPECIAL"}));
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.OUT"), "new");
  struct stat status {};
  ASSERT_EQ(lstat(special.c_str(), &status), 0);
  EXPECT_EQ(device.empty() ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode), true)
      << "the entry is left as it was";
}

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

// --- Switches and the word splitter ---

struct AcceptedRow {
  const char* name;
  std::string line;
  std::string destination;  // the host name the copy must arrive under
};

class AcceptedLines : public KvasdornCommand, public ::testing::WithParamInterface<AcceptedRow> {};

TEST_P(AcceptedLines, CopyTheSourceToTheDestination) {
  WriteFile(dir_ / "CHAIN.OUT", "bytes");
  ExpectCopied(Line(GetParam().line));
  EXPECT_EQ(ListDirectory(dir_.path()),
            (std::vector<std::string>{"CHAIN.OUT", GetParam().destination}));
  EXPECT_EQ(ReadFile(dir_ / GetParam().destination), "bytes");
}

const AcceptedRow kAcceptedRows[] = {
    {"SwitchA", "COPY /A CHAIN.OUT NEW", "NEW"},
    {"SwitchB", "COPY CHAIN.OUT /B NEW", "NEW"},
    {"SwitchV", "COPY CHAIN.OUT NEW /V", "NEW"},
    {"SwitchY", "COPY CHAIN.OUT NEW /Y", "NEW"},
    {"SwitchMinusY", "COPY CHAIN.OUT NEW /-Y", "NEW"},
    {"SwitchesInLowerCase", "copy /a /b /v /y /-y chain.out new", "NEW"},
    {"SwitchAttachedToCommand", "COPY/B CHAIN.OUT NEW", "NEW"},
    {"SwitchAttachedToName", "COPY CHAIN.OUT/Y NEW/B", "NEW"},
    {"SwitchesRunTogether", "COPY CHAIN.OUT NEW/A/B", "NEW"},
    {"CommandInMixedCase", "CoPy CHAIN.OUT NEW", "NEW"},
    {"QuotedNames", "COPY \"CHAIN.OUT\" \"NEW\"", "NEW"},
    {"QuotesGroupBlanks", "COPY CHAIN.OUT \"my new.txt\"", "MY NEW.TXT"},
    {"QuotesInsideAWordAreRemoved", "COPY CHAIN.OUT ne\"w x\"y", "NEW XY"},
    {"UnclosedQuoteRunsToTheEnd", "COPY CHAIN.OUT \"new file", "NEW FILE"},
    {"CommasSeparate", "COPY,CHAIN.OUT,NEW", "NEW"},
    {"SemicolonsSeparate", "COPY;CHAIN.OUT;NEW", "NEW"},
    {"EqualsSeparates", "COPY CHAIN.OUT=NEW", "NEW"},
    {"TabsSeparate", "COPY\tCHAIN.OUT\tNEW", "NEW"},
    {"OtherControlCharactersSeparate",
     "COPY\x01"
     "CHAIN.OUT\x1FNEW",
     "NEW"},
    {"RunsOfSeparators", "  COPY ,; CHAIN.OUT == NEW  ", "NEW"},
    {"DriveAndBlankExtension", "COPY C:CHAIN.OUT C:NEW.", "NEW"},
};

INSTANTIATE_TEST_SUITE_P(Rows, AcceptedLines, ::testing::ValuesIn(kAcceptedRows),
                         ::kvasdorn::testing_support::RowName());

// Inside quotes a "/" begins no switch; the name mapping then reads it as DOS does, as a
// separator.
TEST_F(KvasdornCommand, QuotedSlashIsNoSwitch) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "CHAIN.OUT", "bytes");
  ExpectCopied(Line("COPY CHAIN.OUT \"zelk/y\""));
  EXPECT_EQ(ReadFile(dir_ / "ZELK/Y"), "bytes");
}

// --- What the sysop set up: links ---

// A board, a node's directory and a directory of links; the door file ZELK/CHAIN.TXT
// is a link, and the file at the end of its chain is what COPY must write.
struct LinkRow {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // path, text; "@" is the test dir
  std::string target;
};

class LinkedDestinations : public KvasdornCommand, public ::testing::WithParamInterface<LinkRow> {
 protected:
  void SetUp() override {
    for (const char* directory : {"ZELK", "NODES", "NODES/1", "LINKS"})
      MakeDirectory(dir_ / directory);
  }
  std::string Text(std::string text) const {
    if (text.starts_with('@')) text.replace(0, 1, dir_.path() + "/");
    return text;
  }
  void MakeLinks() {
    for (const auto& [path, text] : GetParam().links) MakeLink(Text(text), dir_ / path);
  }
  std::vector<std::vector<std::string>> Listings() const {
    return {ListDirectory(dir_ / "ZELK"), ListDirectory(dir_ / "NODES/1"),
            ListDirectory(dir_ / "LINKS"), ListDirectory(dir_.path())};
  }
};

TEST_P(LinkedDestinations, KeepTheLinksAndReplaceTheFinalTarget) {
  const std::string target = dir_ / GetParam().target;
  WriteFile(target, "the previous caller's door file, longer than the new one\r\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  MakeLinks();
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  const std::vector<std::vector<std::string>> before = Listings();
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  for (const auto& [path, text] : GetParam().links) EXPECT_EQ(LinkText(dir_ / path), Text(text));
  EXPECT_EQ(ReadFile(target), AllBytes());
  EXPECT_EQ(FileMode(target), 0640u);
  EXPECT_EQ(Listings(), before) << "a temporary file was left, or a name changed";
}

const LinkRow kLinkRows[] = {
    {"LinkBesideItsTarget", {{"ZELK/CHAIN.TXT", "chain.real"}}, "ZELK/chain.real"},
    {"RelativeLinkToAnotherDirectory",
     {{"ZELK/CHAIN.TXT", "../NODES/1/chain.txt"}},
     "NODES/1/chain.txt"},
    {"AbsoluteLink", {{"ZELK/CHAIN.TXT", "@NODES/1/chain.txt"}}, "NODES/1/chain.txt"},
    {"ChainOfLinks",
     {{"ZELK/CHAIN.TXT", "../LINKS/first"},
      {"LINKS/first", "second"},
      {"LINKS/second", "@NODES/1/chain.txt"}},
     "NODES/1/chain.txt"},
    {"LinkThroughALinkedDirectory",
     {{"LINKS/node", "../NODES/1"}, {"ZELK/CHAIN.TXT", "../LINKS/node/chain.txt"}},
     "NODES/1/chain.txt"},
};

INSTANTIATE_TEST_SUITE_P(Rows, LinkedDestinations, ::testing::ValuesIn(kLinkRows),
                         ::kvasdorn::testing_support::RowName());

// A link that leads nowhere names where it ends, creates nothing and changes no link.
struct BrokenLinkRow {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;
  std::string message;
};

class BrokenLinks : public KvasdornCommand, public ::testing::WithParamInterface<BrokenLinkRow> {};

TEST_P(BrokenLinks, NameTheirCauseAndChangeNothing) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "CHAIN.OUT", "new");
  for (const auto& [path, text] : GetParam().links) MakeLink(text, dir_ / path);
  ExpectFailure(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"), GetParam().message);
  for (const auto& [path, text] : GetParam().links) EXPECT_EQ(LinkText(dir_ / path), text);
  std::vector<std::string> names;
  for (const auto& link : GetParam().links) names.push_back(link.first.substr(5));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), names);
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.OUT", "ZELK"}));
}

const BrokenLinkRow kBrokenLinkRows[] = {
    {"TargetMissing",
     {{"ZELK/CHAIN.TXT", "chain.real"}},
     "Link target not found - ZELK/chain.real"},
    {"TargetsDirectoryMissing",
     {{"ZELK/CHAIN.TXT", "../GONE/chain.txt"}},
     "Link target not found - ZELK/../GONE/chain.txt"},
    {"LastOfAChainMissing",
     {{"ZELK/CHAIN.TXT", "middle"}, {"ZELK/middle", "last"}},
     "Link target not found - ZELK/last"},
    {"Loop",
     {{"ZELK/CHAIN.TXT", "other"}, {"ZELK/other", "CHAIN.TXT"}},
     "Path not found - ZELK\\CHAIN.TXT"},
};

INSTANTIATE_TEST_SUITE_P(Rows, BrokenLinks, ::testing::ValuesIn(kBrokenLinkRows),
                         ::kvasdorn::testing_support::RowName());

// Written in place: every name sees the whole new contents and it stays one file.
struct HardLinkRow {
  const char* name;
  std::string old_contents;
  std::string new_contents;
};

class HardLinkedDestinations : public KvasdornCommand,
                               public ::testing::WithParamInterface<HardLinkRow> {};

TEST_P(HardLinkedDestinations, AllNamesSeeTheNewContents) {
  MakeDirectory(dir_ / "ZELK");
  MakeDirectory(dir_ / "NODE");
  WriteFile(dir_ / "NODE/CHAIN.TXT", GetParam().old_contents);
  ASSERT_EQ(chmod((dir_ / "NODE/CHAIN.TXT").c_str(), 0640), 0);
  ASSERT_EQ(link((dir_ / "NODE/CHAIN.TXT").c_str(), (dir_ / "ZELK/CHAIN.TXT").c_str()), 0);
  const ino_t inode = EntryStatus(dir_ / "ZELK/CHAIN.TXT").st_ino;
  WriteFile(dir_ / "CHAIN.OUT", GetParam().new_contents);
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), GetParam().new_contents);
  EXPECT_EQ(ReadFile(dir_ / "NODE/CHAIN.TXT"), GetParam().new_contents);
  const struct stat status = EntryStatus(dir_ / "NODE/CHAIN.TXT");
  EXPECT_EQ(status.st_ino, inode);
  EXPECT_EQ(status.st_nlink, 2u);
  EXPECT_EQ(FileMode(dir_ / "NODE/CHAIN.TXT"), 0640u);
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_EQ(ListDirectory(dir_ / "NODE"), std::vector<std::string>{"CHAIN.TXT"});
}

const HardLinkRow kHardLinkRows[] = {
    {"NewContentsLonger", "old", AllBytes()},
    {"NewContentsShorter", std::string(100 * 1024, 'o'), "new\r\n\x1A"},
    {"NewContentsEmpty", "old", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, HardLinkedDestinations, ::testing::ValuesIn(kHardLinkRows),
                         ::kvasdorn::testing_support::RowName());

// A signal from the terminal or a stopping system that comes while the file is written in
// place waits until the write is over: a door file half old and half new would reach the
// next caller's door.
struct HeldSignalRow {
  const char* name;
  const char* signal;
};

class SignalsDuringAnInPlaceWrite : public KvasdornCommand,
                                    public ::testing::WithParamInterface<HeldSignalRow> {};

TEST_P(SignalsDuringAnInPlaceWrite, WaitUntilTheFileIsWhole) {
  const std::optional<std::string> strace = FindStrace();
  if (!strace) SKIP_WITHOUT_STRACE("needs strace to send the signal in the middle of the write");
  MakeDirectory(dir_ / "ZELK");
  MakeDirectory(dir_ / "NODE");
  WriteFile(dir_ / "NODE/CHAIN.TXT", "old");
  ASSERT_EQ(link((dir_ / "NODE/CHAIN.TXT").c_str(), (dir_ / "ZELK/CHAIN.TXT").c_str()), 0);
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  RunOptions options = Options();
  options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");  // LeakSanitizer refuses ptrace
  // The first write is the new tail past the old end; the old bytes are written over after.
  const std::string injection =
      std::string("inject=pwrite64:signal=") + GetParam().signal + ":when=1";
  options.argv = {*strace,     "-f", "-o",
                  "/dev/null", "-e", injection,
                  kCommand,    "/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"};
  const RunResult result = RunBinary(options);
  ASSERT_EQ(result.start_error, 0);
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), AllBytes());
  EXPECT_EQ(ReadFile(dir_ / "NODE/CHAIN.TXT"), AllBytes());
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

const HeldSignalRow kHeldSignalRows[] = {
    {"Interrupt", "SIGINT"},
    {"Terminate", "SIGTERM"},
    {"HangUp", "SIGHUP"},
    {"Quit", "SIGQUIT"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SignalsDuringAnInPlaceWrite, ::testing::ValuesIn(kHeldSignalRows),
                         ::kvasdorn::testing_support::RowName());

// A door file bound into a container's directory is a mount point, which no rename may
// replace: it is written in place, and the file it shows is what changes.
TEST_F(KvasdornCommand, BindMountedDestinationIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "SHARED.TXT", "the previous caller's door file, longer than the new one\r\n");
  WriteFile(dir_ / "ZELK/CHAIN.TXT", "");
  const std::string door = dir_ / "ZELK/CHAIN.TXT";
  if (mount((dir_ / "SHARED.TXT").c_str(), door.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "this machine refuses a bind mount: " << std::strerror(errno);
  }
  const struct Unmount {
    const std::string& point;
    ~Unmount() { umount2(point.c_str(), MNT_DETACH); }
  } unmount{door};
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  EXPECT_EQ(ReadFile(door), AllBytes());
  EXPECT_EQ(ReadFile(dir_ / "SHARED.TXT"), AllBytes());
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

// --- What the file carries: its ACL and other extended attributes ---

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kUserAttribute = "user.zelk.board";
constexpr const char* kEmptyAttribute = "user.zelk.flag";  // set, with no value

// The kernel's form of the access ACL that "setfacl -m u:nobody:rw" gives a file of mode
// 0640: the owner rw, the user nobody rw, the owning group r, the mask rw, others none.
std::string NodeUserAcl() {
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t kVersion = 2;
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  constexpr Entry kEntries[] = {
      {0x01, 6, kNoId}, {0x02, 6, kNobody}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}};
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int at = 0; at < size; ++at) bytes.push_back(static_cast<char>(value >> (8 * at)));
  };
  put(kVersion, 4);
  for (const Entry& entry : kEntries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

// The attribute's value, or "(none)".
std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t got = lgetxattr(path.c_str(), name, value.data(), value.size());
  if (got < 0) return "(none)";
  value.resize(static_cast<std::size_t>(got));
  return value;
}

struct CarriedRow {
  const char* name;
  bool as_nobody;
  std::vector<std::string> injections;  // strace's, where the copy is to meet a refusal
  bool in_place;
};

class CarriedAttributes : public KvasdornCommand,
                          public ::testing::WithParamInterface<CarriedRow> {};

TEST_P(CarriedAttributes, SurviveTheCopy) {
  const CarriedRow& row = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "an ACL for another user and a run as them need root";
  const std::optional<std::string> strace = FindStrace();
  if (!row.injections.empty() && !strace) SKIP_WITHOUT_STRACE("strace is not installed");
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  MakeDirectory(dir_ / "ZELK", 0777);
  const std::string door = dir_ / "ZELK/CHAIN.TXT";
  WriteFile(door, "old");
  ASSERT_EQ(chmod(door.c_str(), 0640), 0);
  const std::string acl = NodeUserAcl();
  if (setxattr(door.c_str(), kAccessAcl, acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no ACL: " << std::strerror(errno);
  }
  ASSERT_EQ(setxattr(door.c_str(), kUserAttribute, "node 1", 6, 0), 0) << std::strerror(errno);
  ASSERT_EQ(setxattr(door.c_str(), kEmptyAttribute, "", 0, 0), 0) << std::strerror(errno);
  const mode_t mode = FileMode(door);
  ASSERT_EQ(mode, 0660u) << "the mask shows as the group's bits";
  const ino_t inode = EntryStatus(door).st_ino;
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  RunOptions options = Options();
  if (!row.injections.empty()) {
    options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");  // LeakSanitizer refuses ptrace
    options.argv = {*strace, "-f", "-o", "/dev/null"};
    for (const std::string& injection : row.injections) {
      options.argv.insert(options.argv.end(), {"-e", injection});
    }
    options.argv.push_back(kCommand);
  }
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"});
  if (row.as_nobody) options.user = options.group = kNobody;
  ExpectCopied(RunBinary(options));
  EXPECT_EQ(ReadFile(door), AllBytes());
  EXPECT_EQ(Attribute(door, kAccessAcl), acl);
  EXPECT_EQ(Attribute(door, kUserAttribute), "node 1");
  EXPECT_EQ(Attribute(door, kEmptyAttribute), "") << "an empty value is a value";
  EXPECT_EQ(FileMode(door), mode);
  EXPECT_EQ(EntryStatus(door).st_ino == inode, row.in_place);
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

const CarriedRow kCarriedRows[] = {
    {"ReplacedByTheSysop", false, {}, false},
    {"ReplacedByTheNodeUserTheAclLetsIn", true, {}, false},
    {"AclTheNewFileCannotTakeIsWrittenInPlace", false, {"inject=fsetxattr:error=EPERM"}, true},
    // A file system may refuse the rename as access denied where the new file was made.
    {"RenameRefusedAsAccessDeniedIsWrittenInPlace",
     false,
     {"inject=rename,renameat,renameat2:error=EACCES"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Rows, CarriedAttributes, ::testing::ValuesIn(kCarriedRows),
                         ::kvasdorn::testing_support::RowName());

// --- A file-size limit (ulimit -f) is a full disk, not the end of the copy ---

constexpr std::size_t kKiB = 1024;

struct FileSizeLimitRow {
  const char* name;
  bool hard_linked;  // written in place
  std::size_t old_size;
  std::size_t new_size;
  std::size_t limit;
  bool copied;
};

class FileSizeLimits : public KvasdornCommand,
                       public ::testing::WithParamInterface<FileSizeLimitRow> {};

TEST_P(FileSizeLimits, RefuseLikeAFullDiskAndLeaveTheDestinationWhole) {
  const FileSizeLimitRow& row = GetParam();
  MakeDirectory(dir_ / "ZELK");
  const std::string old(row.old_size, 'o');
  const std::string contents(row.new_size, 'n');
  WriteFile(dir_ / "ZELK/CHAIN.TXT", old);
  std::vector<std::string> names = {"CHAIN.TXT"};
  if (row.hard_linked) {
    ASSERT_EQ(link((dir_ / "ZELK/CHAIN.TXT").c_str(), (dir_ / "ZELK/NODE1.TXT").c_str()), 0);
    names.push_back("NODE1.TXT");
  }
  WriteFile(dir_ / "CHAIN.OUT", contents);
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"});
  options.file_size_limit = row.limit;
  const RunResult result = RunBinary(options);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  if (row.copied) {
    ExpectCopied(result);
  } else {
    ExpectFailure(result, "Insufficient disk space - ZELK\\CHAIN.TXT");
  }
  for (const std::string& name : names) {
    EXPECT_EQ(ReadFile(dir_ / ("ZELK/" + name)), row.copied ? contents : old) << name;
  }
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), names);
}

const FileSizeLimitRow kFileSizeLimitRows[] = {
    {"ReplacedFileOverTheLimit", false, kKiB, 200 * kKiB, 100 * kKiB, false},
    {"FileGrowingInPlaceOverTheLimit", true, kKiB, 200 * kKiB, 100 * kKiB, false},
    {"InPlaceWriteStoppedAtTheLimitIsWrittenBack", true, 300 * kKiB, 200 * kKiB, 100 * kKiB, false},
    {"ReplacedWithinTheLimit", false, kKiB, 50 * kKiB, 100 * kKiB, true},
    {"ShrunkInPlaceBelowTheLimit", true, 300 * kKiB, 50 * kKiB, 100 * kKiB, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, FileSizeLimits, ::testing::ValuesIn(kFileSizeLimitRows),
                         ::kvasdorn::testing_support::RowName());

// --- Temporary files that killed copies left ---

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

class StaleTemporaries : public KvasdornCommand, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "files of two users need root";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    MakeDirectory(dir_ / "ZELK", 0777);
  }
  bool AsNobody() const { return GetParam(); }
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

INSTANTIATE_TEST_SUITE_P(Users, StaleTemporaries, ::testing::Values(false, true),
                         [](const auto& row_info) {
                           return std::string(row_info.param ? "AsNobody" : "AsRoot");
                         });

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
// through /proc where it does not, and a copy without either starts with a named file.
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

// --- Refusals that need an unprivileged user ---

class KvasdornCommandAsNobody : public KvasdornCommand {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  }
  RunResult LineAsNobody(const std::string& text) {
    RunOptions options = Options();
    options.argv.insert(options.argv.end(), {"/C", text});
    options.user = kNobody;
    options.group = kNobody;
    return RunBinary(options);
  }
};

TEST_F(KvasdornCommandAsNobody, UnreadableSourceIsAccessDenied) {
  WriteFile(dir_ / "CHAIN.OUT", "secret");
  ASSERT_EQ(chmod((dir_ / "CHAIN.OUT").c_str(), 0600), 0);
  MakeDirectory(dir_ / "OPEN", 0777);
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT OPEN\\NEW"), "Access denied - CHAIN.OUT");
  EXPECT_EQ(ListDirectory(dir_ / "OPEN"), std::vector<std::string>{});
}

// A directory the user may not write still lets COPY write a file they may write, in
// place; one they may not write is refused, and nothing is created.
TEST_F(KvasdornCommandAsNobody, WritableFileInClosedDirectoryIsWrittenInPlace) {
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  WriteFile(dir_ / "CHAIN.TXT", "the previous caller's door file, longer than the new one\r\n");
  ASSERT_EQ(chmod((dir_ / "CHAIN.TXT").c_str(), 0666), 0);
  const ino_t inode = EntryStatus(dir_ / "CHAIN.TXT").st_ino;
  ExpectCopied(LineAsNobody("COPY CHAIN.OUT CHAIN.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), AllBytes());
  EXPECT_EQ(EntryStatus(dir_ / "CHAIN.TXT").st_ino, inode);
  EXPECT_EQ(FileMode(dir_ / "CHAIN.TXT"), 0666u);
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.OUT", "CHAIN.TXT"}));
}

TEST_F(KvasdornCommandAsNobody, ReadOnlyFileInClosedDirectoryIsAccessDenied) {
  WriteFile(dir_ / "CHAIN.OUT", "new");
  WriteFile(dir_ / "CHAIN.TXT", "door");
  ASSERT_EQ(chmod((dir_ / "CHAIN.TXT").c_str(), 0644), 0);
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT CHAIN.TXT"), "Access denied - CHAIN.TXT");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "door");
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.OUT", "CHAIN.TXT"}));
}

TEST_F(KvasdornCommandAsNobody, NewFileInClosedDirectoryIsAccessDenied) {
  WriteFile(dir_ / "CHAIN.OUT", "new");
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT CHAIN.TXT"), "Access denied - CHAIN.TXT");
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"CHAIN.OUT"});
}

// The node's own directory holds a link to the door file in the board's closed one.
TEST_F(KvasdornCommandAsNobody, LinkIntoClosedDirectoryWritesTheTargetInPlace) {
  MakeDirectory(dir_ / "NODE", 0777);
  MakeDirectory(dir_ / "ZELK", 0755);
  WriteFile(dir_ / "ZELK/CHAIN.TXT", "old door file");
  ASSERT_EQ(chmod((dir_ / "ZELK/CHAIN.TXT").c_str(), 0666), 0);
  MakeLink("../ZELK/CHAIN.TXT", dir_ / "NODE/CHAIN.TXT");
  WriteFile(dir_ / "CHAIN.OUT", "new");
  ExpectCopied(LineAsNobody("COPY CHAIN.OUT NODE\\CHAIN.TXT"));
  EXPECT_EQ(LinkText(dir_ / "NODE/CHAIN.TXT"), "../ZELK/CHAIN.TXT");
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), "new");
  EXPECT_EQ(ListDirectory(dir_ / "NODE"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

// A board shared by a group: root owns the door file and the directory, the node users
// are members of the group. The owner cannot be kept by them; the group can, and must.
constexpr gid_t kSharedGroup = 100;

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

// A sticky directory lets only a file's owner rename it away; a node user who may write
// the file is written in place, as DOS's COPY would, and one who may not is refused.
// Whatever the outcome, the temporary file made before the rename was refused is gone.
struct StickyRow {
  const char* name;
  mode_t directory_mode;
  uid_t file_owner;
  mode_t file_mode;
  std::vector<gid_t> groups;  // the node user's supplementary groups
  bool append_only;           // renames and writes but appends refused, root's included
  enum Outcome { kInPlace, kReplaced, kDenied } outcome;
};

// Sets the append-only flag and takes it off again, so that the file can be removed.
class AppendOnlyFlag {
 public:
  explicit AppendOnlyFlag(std::string path) : path_(std::move(path)) { set_ = Change(true); }
  ~AppendOnlyFlag() {
    if (set_) Change(false);
  }
  AppendOnlyFlag(const AppendOnlyFlag&) = delete;
  AppendOnlyFlag& operator=(const AppendOnlyFlag&) = delete;
  bool set() const { return set_; }

 private:
  bool Change(bool on) const {
    const int descriptor = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    int flags = 0;
    bool changed = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    changed = changed && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    close(descriptor);
    return changed;
  }

  std::string path_;
  bool set_ = false;
};

class StickyDirectories : public KvasdornCommandAsNobody,
                          public ::testing::WithParamInterface<StickyRow> {};

TEST_P(StickyDirectories, WriteInPlaceWhereTheUserMayWriteTheFile) {
  if (IsSkipped()) return;
  const StickyRow& row = GetParam();
  const std::string door = dir_ / "ZELK/CHAIN.TXT";
  const std::string old = "the previous caller's door file, longer than the new one\r\n";
  MakeDirectory(dir_ / "ZELK");
  ASSERT_EQ(chown((dir_ / "ZELK").c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(chmod((dir_ / "ZELK").c_str(), row.directory_mode), 0);
  WriteFile(door, old);
  ASSERT_EQ(chown(door.c_str(), row.file_owner, kSharedGroup), 0);
  ASSERT_EQ(chmod(door.c_str(), row.file_mode), 0);
  std::optional<AppendOnlyFlag> append_only;
  if (row.append_only) {
    append_only.emplace(door);
    if (!append_only->set()) GTEST_SKIP() << "this file system takes no append-only flag";
  }
  const ino_t inode = EntryStatus(door).st_ino;
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"});
  options.user = kNobody;
  options.group = kNobody;
  options.supplementary_groups = row.groups;
  const RunResult result = RunBinary(options);
  const struct stat status = EntryStatus(door);
  if (row.outcome == StickyRow::kDenied) {
    ExpectFailure(result, "Access denied - ZELK\\CHAIN.TXT");
    EXPECT_EQ(ReadFile(door), old);
  } else {
    ExpectCopied(result);
    EXPECT_EQ(ReadFile(door), AllBytes());
    EXPECT_EQ(status.st_ino == inode, row.outcome == StickyRow::kInPlace);
  }
  if (row.outcome != StickyRow::kReplaced) {
    EXPECT_EQ(status.st_uid, row.file_owner);
    EXPECT_EQ(status.st_gid, kSharedGroup);
  }
  EXPECT_EQ(status.st_mode & 07777, row.file_mode);
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"})
      << "a temporary file was left";
}

const StickyRow kStickyRows[] = {
    {"OthersWritableFile", 01777, 0, 0666, {}, false, StickyRow::kInPlace},
    {"GroupsFileInASetGroupDirectory", 03775, 0, 0664, {kSharedGroup}, false, StickyRow::kInPlace},
    {"OwnFileIsReplaced", 01777, kNobody, 0644, {}, false, StickyRow::kReplaced},
    {"OthersReadOnlyFile", 01777, 0, 0644, {}, false, StickyRow::kDenied},
    {"FileThatRefusesTheWriteToo", 01777, 0, 0666, {}, true, StickyRow::kDenied},
};

INSTANTIATE_TEST_SUITE_P(Rows, StickyDirectories, ::testing::ValuesIn(kStickyRows),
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

// --- A disk that fills up part way ---

class KvasdornCommandOnSmallDisk : public KvasdornCommand {
 protected:
  void SetUp() override {
    disk_ = MountedTmpfs::Mount(dir_ / "DISK", "size=64k");
    if (!disk_) GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  void TearDown() override { disk_.reset(); }
  std::unique_ptr<MountedTmpfs> disk_;
};

TEST_F(KvasdornCommandOnSmallDisk, FullDiskLeavesDestinationAsItWas) {
  const std::string door(10 * 1024, 'd');
  WriteFile(dir_ / "DISK/CHAIN.TXT", door);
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

TEST_F(KvasdornCommandOnSmallDisk, FittingCopyStillSucceeds) {
  WriteFile(dir_ / "DISK/CHAIN.TXT", "old");
  WriteFile(dir_ / "CHAIN.OUT", std::string(16 * 1024, 'n'));
  ExpectCopied(Line("COPY CHAIN.OUT DISK\\CHAIN.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "DISK/CHAIN.TXT"), std::string(16 * 1024, 'n'));
  EXPECT_EQ(ListDirectory(dir_ / "DISK"), std::vector<std::string>{"CHAIN.TXT"});
}

// Written in place on a disk that fills: the new room is taken before a byte of the old
// contents changes, also on a file system that cannot reserve it ahead (ext2 has no
// fallocate), and contents that need no more room than the file holds still go in.
enum class Disk { Tmpfs, Ext2 };

struct InPlaceDiskRow {
  const char* name;
  Disk disk;
  std::size_t old_size;
  std::size_t new_size;
  bool fill_first;  // nothing free before the copy starts
  bool copied;
  // Run by a node user who may write the file but not read it, so that its old bytes
  // cannot be kept to write back: the room must be taken before any is written over.
  bool write_only = false;
};

constexpr unsigned kSmallDiskKiB = 256;

class InPlaceOnSmallDisks : public KvasdornCommand,
                            public ::testing::WithParamInterface<InPlaceDiskRow> {
 protected:
  void SetUp() override {
    const std::string point = dir_ / "DISK";
    if (GetParam().disk == Disk::Tmpfs) {
      tmpfs_ = MountedTmpfs::Mount(point, "size=" + std::to_string(kSmallDiskKiB) + "k");
      if (!tmpfs_) GTEST_SKIP() << "mounting a tmpfs needs root";
    } else {
      ext2_ = testing_support::MountedExt2::Mount(point, kSmallDiskKiB);
      if (!ext2_) GTEST_SKIP() << "making and loop-mounting an ext2 disk needs root and mkfs.ext2";
    }
  }
  void TearDown() override {
    tmpfs_.reset();
    ext2_.reset();
  }

  // Writes `path` until the disk refuses more.
  static void Fill(const std::string& path) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0) << path;
    const std::string block(kKiB, 'F');
    while (write(descriptor, block.data(), block.size()) > 0) {
    }
    const int refused = errno;
    fsync(descriptor);
    close(descriptor);
    ASSERT_EQ(refused, ENOSPC);
  }

  std::unique_ptr<MountedTmpfs> tmpfs_;
  std::unique_ptr<testing_support::MountedExt2> ext2_;
};

TEST_P(InPlaceOnSmallDisks, LeaveTheDoorFileWhole) {
  const InPlaceDiskRow& row = GetParam();
  const std::string old(row.old_size, 'o');
  const std::string contents(row.new_size, 'n');
  WriteFile(dir_ / "DISK/CHAIN.TXT", old);
  ASSERT_EQ(link((dir_ / "DISK/CHAIN.TXT").c_str(), (dir_ / "DISK/NODE1.TXT").c_str()), 0);
  std::vector<std::string> names = {"CHAIN.TXT", "NODE1.TXT"};
  if (row.fill_first) {
    Fill(dir_ / "DISK/FILLER");
    names.insert(names.begin(), "FILLER");
  }
  WriteFile(dir_ / "CHAIN.OUT", contents);
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT DISK\\CHAIN.TXT"});
  if (row.write_only) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir_ / "DISK").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir_ / "CHAIN.OUT").c_str(), 0644), 0);
    ASSERT_EQ(chmod((dir_ / "DISK/CHAIN.TXT").c_str(), 0622), 0);
    options.user = options.group = kNobody;
  }
  const RunResult result = RunBinary(options);
  if (row.copied) {
    ExpectCopied(result);
  } else {
    ExpectFailure(result, "Insufficient disk space - DISK\\CHAIN.TXT");
  }
  EXPECT_EQ(ReadFile(dir_ / "DISK/CHAIN.TXT"), row.copied ? contents : old);
  EXPECT_EQ(ReadFile(dir_ / "DISK/NODE1.TXT"), row.copied ? contents : old);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListDirectory(dir_ / "DISK"), names);
}

const InPlaceDiskRow kInPlaceDiskRows[] = {
    {"Ext2FillsWhileTheFileGrows", Disk::Ext2, 10 * kKiB, 400 * kKiB, false, false},
    {"Ext2FullBeforeTheFileGrows", Disk::Ext2, 10 * kKiB, 20 * kKiB, true, false},
    {"Ext2FullTakesShorterContents", Disk::Ext2, 20 * kKiB, 10 * kKiB, true, true},
    {"Ext2FullTakesContentsOfTheSameSize", Disk::Ext2, 20 * kKiB, 20 * kKiB, true, true},
    {"Ext2FittingContents", Disk::Ext2, 10 * kKiB, 100 * kKiB, false, true},
    {"Ext2FillsWhileAFileTheUserCannotReadGrows", Disk::Ext2, 10 * kKiB, 400 * kKiB, false, false,
     true},
    {"Ext2FileTheUserCannotReadTakesFittingContents", Disk::Ext2, 10 * kKiB, 100 * kKiB, false,
     true, true},
    {"TmpfsFillsWhileTheFileGrows", Disk::Tmpfs, 10 * kKiB, 400 * kKiB, false, false},
    {"TmpfsFullTakesShorterContents", Disk::Tmpfs, 20 * kKiB, 10 * kKiB, true, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, InPlaceOnSmallDisks, ::testing::ValuesIn(kInPlaceDiskRows),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::e2e
