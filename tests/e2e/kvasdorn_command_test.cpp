// kvasdorn-command end to end: its own command line, the word splitter, and COPY's
// messages, exit statuses and atomic replace, run as a real process in a fresh directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace kvasdorn::e2e {
namespace {

constexpr const char* kCommand = KVASDORN_COMMAND_BINARY;
constexpr uid_t kNobody = 65534;
const std::string kCopied = "        1 file(s) copied\n";
const std::string kNotCopied = "        0 file(s) copied\n";

std::string Failure(const std::string& line) { return line + "\n" + kNotCopied; }

// Every byte value, the end mark and line ends among them.
std::string AllBytes() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  }
  return bytes + "\r\n\x1A";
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
  void ExpectFailure(const RunResult& result, const std::string& line) {
    EXPECT_EQ(result.start_error, 0);
    EXPECT_EQ(result.standard_output, Failure(line));
    EXPECT_EQ(result.standard_error, "");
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
                         [](const auto& row_info) { return std::string(row_info.param.name); });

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
                         [](const auto& row_info) { return std::string(row_info.param.name); });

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
    {"SourceInMissingDirectory", "COPY NODIR\\CHAIN.OUT CHAIN.TXT", "Path not found"},
    {"SourceOnOtherDrive", "COPY D:CHAIN.OUT CHAIN.TXT", "Path not found"},
    {"SourceIsDirectory", "COPY ZELK CHAIN.TXT", "Access denied"},
    {"DestinationInMissingDirectory", "COPY CHAIN.OUT NODIR\\CHAIN.TXT", "Path not found"},
    {"DestinationOnOtherDrive", "COPY CHAIN.OUT A:\\CHAIN.TXT", "Path not found"},
    {"DestinationWithEmptyComponent", "COPY CHAIN.OUT ZELK\\\\X", "Path not found"},
    {"DestinationNameIsADirectory", "COPY CHAIN.OUT ZELK\\", "Access denied"},
    {"SourceOntoItselfInUpperCase", "COPY chain.txt CHAIN.TXT",
     "File cannot be copied onto itself"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CopyFailures, ::testing::ValuesIn(kFailureRows),
                         [](const auto& row_info) { return std::string(row_info.param.name); });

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
  ExpectFailure(result, "Access denied");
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
                         [](const auto& row_info) { return std::string(row_info.param.name); });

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
                         [](const auto& row_info) { return std::string(row_info.param.name); });

// Inside quotes a "/" begins no switch; the name mapping then reads it as DOS does, as a
// separator.
TEST_F(KvasdornCommand, QuotedSlashIsNoSwitch) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "CHAIN.OUT", "bytes");
  ExpectCopied(Line("COPY CHAIN.OUT \"zelk/y\""));
  EXPECT_EQ(ReadFile(dir_ / "ZELK/Y"), "bytes");
}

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
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT OPEN\\NEW"), "Access denied");
  EXPECT_EQ(ListDirectory(dir_ / "OPEN"), std::vector<std::string>{});
}

TEST_F(KvasdornCommandAsNobody, UnwritableDirectoryIsAccessDeniedAndLeavesNoFile) {
  WriteFile(dir_ / "CHAIN.OUT", "new");
  WriteFile(dir_ / "CHAIN.TXT", "door");
  ASSERT_EQ(chmod((dir_ / "CHAIN.TXT").c_str(), 0666), 0);
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT CHAIN.TXT"), "Access denied");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "door");
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.OUT", "CHAIN.TXT"}));
}

TEST_F(KvasdornCommandAsNobody, ReadOnlyDestinationIsAccessDenied) {
  MakeDirectory(dir_ / "OPEN", 0777);
  WriteFile(dir_ / "CHAIN.OUT", "new");
  WriteFile(dir_ / "OPEN/CHAIN.TXT", "door");
  ASSERT_EQ(chown((dir_ / "OPEN/CHAIN.TXT").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod((dir_ / "OPEN/CHAIN.TXT").c_str(), 0444), 0);
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT OPEN\\CHAIN.TXT"), "Access denied");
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
  ExpectFailure(Line("COPY CHAIN.OUT DISK\\CHAIN.TXT"), "Insufficient disk space");
  EXPECT_EQ(ReadFile(dir_ / "DISK/CHAIN.TXT"), door);
  EXPECT_EQ(FileMode(dir_ / "DISK/CHAIN.TXT"), 0640u);
  EXPECT_EQ(ListDirectory(dir_ / "DISK"), std::vector<std::string>{"CHAIN.TXT"});
}

TEST_F(KvasdornCommandOnSmallDisk, FittingCopyStillSucceeds) {
  WriteFile(dir_ / "DISK/CHAIN.TXT", "old");
  WriteFile(dir_ / "CHAIN.OUT", std::string(16 * 1024, 'n'));
  ExpectCopied(Line("COPY CHAIN.OUT DISK\\CHAIN.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "DISK/CHAIN.TXT"), std::string(16 * 1024, 'n'));
  EXPECT_EQ(ListDirectory(dir_ / "DISK"), std::vector<std::string>{"CHAIN.TXT"});
}

}  // namespace
}  // namespace kvasdorn::e2e
