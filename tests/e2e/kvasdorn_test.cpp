// The kvasdorn binary end to end with kvasdorn-command as its interpreter, in fresh
// temporary directories: every byte of its files, output and exit status.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/e2e_support.h"
#include "support/door_text.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using testing_support::AsChainOut;
using testing_support::AsDosText;
using testing_support::DoorLines;
using testing_support::FatalReport;
using testing_support::WithSpeed;

using KvasdornTest = BoardTest;

TEST_F(KvasdornTest, TypicalRunReplacesDoorFile) {
  const std::vector<std::string> lines = DoorLines(33);
  const RunResult result = RunOnDoor(lines);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 6);
  const std::string fixed = AsChainOut(WithSpeed(lines, "9600"));
  EXPECT_EQ(ReadFile(ChainOut()), fixed);
  EXPECT_EQ(ReadFile(DoorFile()), fixed);
  EXPECT_EQ(result.standard_output, kCopied);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(ListDirectory(dir_ / "NODE"), std::vector<std::string>{"CHAIN.OUT"});
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

TEST_F(KvasdornTest, SampleBoardFromTheReadme) {
  const std::string sample = ReadFile(KVASDORN_SAMPLE_DIR "/board/CHAIN.TXT");
  WriteFile(DoorFile(), sample);
  const RunResult result = Kvasdorn({Board()});
  EXPECT_EQ(result.exit_status, 6);
  const std::string door = ReadFile(DoorFile());
  EXPECT_NE(door.find("\r\n9600\r\n1\r\n"), std::string::npos) << "line 20 now reads 9600";
  EXPECT_EQ(door.back(), '\x1A');
}

struct SpeedLineCase {
  const char* name;
  std::string line20;
  std::string written;
};

class SpeedLineTest : public KvasdornTest, public testing::WithParamInterface<SpeedLineCase> {};

TEST_P(SpeedLineTest, LineTwentyAsWritten) {
  const std::vector<std::string> lines = DoorLines(33, GetParam().line20);
  EXPECT_EQ(RunOnDoor(lines).exit_status, 6);
  EXPECT_EQ(ReadFile(DoorFile()), AsChainOut(WithSpeed(lines, GetParam().written)));
}

INSTANTIATE_TEST_SUITE_P(Values, SpeedLineTest,
                         testing::Values(SpeedLineCase{"Accepted300", "300", "300"},
                                         SpeedLineCase{"AcceptedKb", "KB", "KB"},
                                         SpeedLineCase{"TrailingBlanks", "2400  ", "2400"},
                                         SpeedLineCase{"LowerCaseKb", "kb", "9600"},
                                         SpeedLineCase{"LeadingZero", "02400", "9600"},
                                         SpeedLineCase{"LeadingBlank", " 2400", "9600"},
                                         SpeedLineCase{"Empty", "", "9600"},
                                         SpeedLineCase{"Faster", "19200", "9600"}),
                         ::kvasdorn::testing_support::RowName());

struct ExitCase {
  const char* name;
  std::string door_end;  // the bytes after line 32
  int status;
};

class ExitStatusTest : public KvasdornTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitStatusTest, LastLineChoosesStatus) {
  WriteFile(DoorFile(), AsDosText(DoorLines(32)) + GetParam().door_end);
  EXPECT_EQ(Kvasdorn({Board()}).exit_status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    LastLines, ExitStatusTest,
    testing::Values(ExitCase{"S19200", "19200\r\n", 1}, ExitCase{"S38400", "38400\r\n", 2},
                    ExitCase{"S57600", "57600\r\n", 3}, ExitCase{"S9600", "9600\r\n", 4},
                    ExitCase{"S4800", "4800\r\n", 5}, ExitCase{"S2400", "2400\r\n", 6},
                    ExitCase{"S1200", "1200\r\n", 7}, ExitCase{"S300", "300\r\n", 8},
                    ExitCase{"NoLineEnd", "2400", 6}, ExitCase{"EmptyLastLine", "2400\r\n\r\n", 9},
                    ExitCase{"Unknown144", "14400\r\n", 9}, ExitCase{"Kb", "KB\r\n", 9}),
    ::kvasdorn::testing_support::RowName());

struct LengthCase {
  const char* name;
  int lines;
  int status;
};

class DoorLengthTest : public KvasdornTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(DoorLengthTest, ShortFilesStopAndLongOnesAreCopied) {
  const std::vector<std::string> lines = DoorLines(GetParam().lines, "19200", "1200");
  const RunResult result = RunOnDoor(lines);
  EXPECT_EQ(result.exit_status, GetParam().status);
  const std::vector<std::string> fixed = lines.size() >= 20 ? WithSpeed(lines, "9600") : lines;
  EXPECT_EQ(ReadFile(ChainOut()), fixed.empty() ? std::string("\x1A") : AsChainOut(fixed));
  if (GetParam().status == 0) {
    EXPECT_EQ(result.standard_output, kShortMessages);
    EXPECT_EQ(ReadFile(DoorFile()), AsDosText(lines)) << "a short door file is left alone";
  } else {
    EXPECT_EQ(ReadFile(DoorFile()), AsChainOut(fixed));
  }
  EXPECT_EQ(result.standard_error, "");
}

INSTANTIATE_TEST_SUITE_P(Lengths, DoorLengthTest,
                         testing::Values(LengthCase{"Empty", 0, 0}, LengthCase{"Nineteen", 19, 0},
                                         LengthCase{"Thirty", 30, 0},
                                         LengthCase{"ThirtyOne", 31, 7},
                                         LengthCase{"Fifty", 50, 7}),
                         ::kvasdorn::testing_support::RowName());

TEST_F(KvasdornTest, UsageMessageIsExactlyFortyNineBytes) {
  const RunResult result = Kvasdorn({});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_output, "Invalid Paramater, systax is:  KVASDORN \\ZELK\\ \r\n");
  EXPECT_TRUE(ListDirectory(dir_ / "NODE").empty());
}

TEST_F(KvasdornTest, HelpTellsWhatTheProgramDoesAndWhereTheManualIs) {
  const RunResult result = Kvasdorn({"--help"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(result.standard_output.starts_with("Usage: kvasdorn BOARD-DIRECTORY\\\n"))
      << result.standard_output;
  EXPECT_TRUE(result.standard_output.ends_with("\nThe manual: man kvasdorn\n"));
  EXPECT_NE(result.standard_output.find("CHAIN.TXT"), std::string::npos);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_TRUE(ListDirectory(dir_ / "NODE").empty());
}

TEST_F(KvasdornTest, VersionIsTheProjectsVersion) {
  const RunResult result = Kvasdorn({"--version"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_output, "kvasdorn " KVASDORN_VERSION "\n");
  EXPECT_EQ(result.standard_error, "");
  EXPECT_TRUE(ListDirectory(dir_ / "NODE").empty());
}

// The query is read from the parameter as the program forms it, blanks at its end gone.
TEST_F(KvasdornTest, VersionWithTrailingBlankIsAnswered) {
  const RunResult result = Kvasdorn({"--version "});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_output, "kvasdorn " KVASDORN_VERSION "\n");
  EXPECT_EQ(result.standard_error, "");
  EXPECT_TRUE(ListDirectory(dir_ / "NODE").empty());
}

struct NotAQueryCase {
  const char* name;
  std::vector<std::string> arguments;
};

class NotAQueryTest : public KvasdornTest, public testing::WithParamInterface<NotAQueryCase> {};

// Only the exact query as the one parameter is answered; anything else is a parameter.
TEST_P(NotAQueryTest, IsTakenAsABoardDirectory) {
  const RunResult result = Kvasdorn(GetParam().arguments);
  EXPECT_EQ(result.exit_status, 99);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, FatalReport("QV: File status 94 on <UNOPENED-FILE>", "0040"));
}

INSTANTIATE_TEST_SUITE_P(Parameters, NotAQueryTest,
                         testing::Values(NotAQueryCase{"HelpAndMore", {"--help", "x"}},
                                         NotAQueryCase{"HelpInUpperCase", {"--HELP"}},
                                         NotAQueryCase{"HelpAfterBoard", {"\\ZELK\\", "--help"}}),
                         ::kvasdorn::testing_support::RowName());

TEST_F(KvasdornTest, MissingBoardDirectoryIsReportedOnStandardError) {
  const RunResult result = Kvasdorn({DosName(dir_ / "NOWHERE") + "\\"});
  EXPECT_EQ(result.exit_status, 99);
  EXPECT_EQ(result.standard_error, FatalReport("QV: File status 92 on C:CHAIN.TXT", "0040"));
  EXPECT_EQ(result.standard_output, "");
  EXPECT_FALSE(FileExists(ChainOut()));
}

struct BlanksCase {
  const char* name;
  std::string before;  // around the board directory, in its one argument
  std::string after;
  int status;
};

class ParameterBlanksTest : public KvasdornTest, public testing::WithParamInterface<BlanksCase> {};

// Blanks at either end of the argument are no part of the board directory; a blank
// inside it ends the door file's name.
TEST_P(ParameterBlanksTest, OnlyBlanksInsideTheTextCount) {
  const std::vector<std::string> lines = DoorLines(33);
  WriteFile(DoorFile(), AsDosText(lines));
  const RunResult result = Kvasdorn({GetParam().before + Board() + GetParam().after});
  EXPECT_EQ(result.exit_status, GetParam().status);
  if (GetParam().status == 6) {
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(ReadFile(DoorFile()), AsChainOut(WithSpeed(lines, "9600")));
  } else {
    EXPECT_EQ(result.standard_error, FatalReport("QV: File status 94 on <UNOPENED-FILE>", "0040"));
    EXPECT_FALSE(FileExists(ChainOut()));
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, ParameterBlanksTest,
                         testing::Values(BlanksCase{"TrailingBlank", "", " ", 6},
                                         BlanksCase{"TrailingBlanks", "", "   ", 6},
                                         BlanksCase{"LeadingAndTrailing", "  ", "  ", 6},
                                         BlanksCase{"TrailingTab", "", "\t", 99},
                                         BlanksCase{"BlankThenMore", "", " X", 99}),
                         ::kvasdorn::testing_support::RowName());

TEST_F(KvasdornTest, TwoCharactersAndABlankGetTheUsageMessage) {
  const RunResult result = Kvasdorn({"AB "});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_output, "Invalid Paramater, systax is:  KVASDORN \\ZELK\\ \r\n");
}

struct InterpreterCase {
  const char* name;
  std::vector<std::string> environment;
  std::string standard_error;
};

class NoInterpreterTest : public KvasdornTest,
                          public testing::WithParamInterface<InterpreterCase> {};

TEST_P(NoInterpreterTest, DoorFileStaysAndStatusStillFollowsLastLine) {
  const std::vector<std::string> lines = DoorLines(33, "19200", "38400");
  WriteFile(DoorFile(), AsDosText(lines));
  const RunResult result = Kvasdorn({Board()}, GetParam().environment);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(ReadFile(DoorFile()), AsDosText(lines));
  EXPECT_EQ(ReadFile(ChainOut()), AsChainOut(WithSpeed(lines, "9600")));
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, GetParam().standard_error);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, NoInterpreterTest,
    testing::Values(InterpreterCase{"NoComspec",
                                    {"PATH=/usr/bin:/bin"},
                                    "QV: CHAIN.TXT not updated: COMSPEC not set\r\n"},
                    InterpreterCase{"LowerCaseName",
                                    {"comspec=" KVASDORN_COMMAND_BINARY},
                                    "QV: CHAIN.TXT not updated: COMSPEC not set\r\n"},
                    InterpreterCase{"MissingFile",
                                    {"COMSPEC=/nonexistent/kvasdorn-command"},
                                    "QV: CHAIN.TXT not updated: COMSPEC path not found (DOS "
                                    "error 3)\r\n"}),
    ::kvasdorn::testing_support::RowName());

TEST_F(KvasdornTest, NamesAreFoundWhateverTheirCase) {
  MakeDirectory(dir_ / "Zelk2");
  const std::vector<std::string> lines = DoorLines(33);
  WriteFile(dir_ / "Zelk2/chain.txt", AsDosText(lines));
  const RunResult result = Kvasdorn({DosName(dir_ / "ZELK2") + "\\"});
  EXPECT_EQ(result.exit_status, 6);
  EXPECT_EQ(ReadFile(dir_ / "Zelk2/chain.txt"), AsChainOut(WithSpeed(lines, "9600")));
  EXPECT_EQ(ListDirectory(dir_ / "Zelk2"), std::vector<std::string>{"chain.txt"});
}

TEST_F(KvasdornTest, RelativeBoardDirectory) {
  MakeDirectory(dir_ / "NODE/BOARD");
  const std::vector<std::string> lines = DoorLines(33, "2400", "9600");
  WriteFile(dir_ / "NODE/BOARD/CHAIN.TXT", AsDosText(lines));
  const RunResult result = Kvasdorn({"BOARD\\"});
  EXPECT_EQ(result.exit_status, 4);
  EXPECT_EQ(ReadFile(dir_ / "NODE/BOARD/CHAIN.TXT"), AsChainOut(lines));
}

TEST_F(KvasdornTest, BoardGivenWithDrive) {
  const std::vector<std::string> lines = DoorLines(33);
  WriteFile(DoorFile(), AsDosText(lines));
  EXPECT_EQ(Kvasdorn({"C:" + Board()}).exit_status, 6);
  EXPECT_EQ(ReadFile(DoorFile()), AsChainOut(WithSpeed(lines, "9600")));
}

// Parameters long enough that an 80-character COPY command would have been cut.
class LongParameterTest : public KvasdornTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(LongParameterTest, WholeDoorFileNameReachesCopy) {
  // Directories of at most 8 characters below the temporary one, to the length asked.
  std::string host = dir_.path();
  std::size_t remaining = GetParam() - ("C:" + DosName(host) + "\\").size();
  while (remaining > 9) {
    const std::size_t length = remaining - 9 == 1 ? 7 : 8;
    host += "/" + std::string(length, 'D');
    MakeDirectory(host);
    remaining -= length + 1;
  }
  host += "/" + std::string(remaining - 1, 'E');
  MakeDirectory(host);
  const std::string board = "C:" + DosName(host) + "\\";
  ASSERT_EQ(board.size(), GetParam());
  const std::vector<std::string> lines = DoorLines(33);
  WriteFile(host + "/CHAIN.TXT", AsDosText(lines));
  const RunResult result = Kvasdorn({board});
  EXPECT_EQ(result.exit_status, 6);
  EXPECT_EQ(ReadFile(host + "/CHAIN.TXT"), AsChainOut(WithSpeed(lines, "9600")));
  EXPECT_EQ(ListDirectory(host), std::vector<std::string>{"CHAIN.TXT"}) << "no stray file";
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongParameterTest, testing::Values(56, 60, 65));

}  // namespace
}  // namespace kvasdorn::e2e
