// The whole job on the simulated PC: the rewriting pass, the COPY and the exit status.
#include <gtest/gtest.h>

#include <optional>

#include "app/program.h"
#include "sim/sim_interpreter.h"
#include "sim/simulated_pc.h"
#include "support/door_text.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using testing_support::AsChainOut;
using testing_support::AsDosText;
using testing_support::DoorLines;
using testing_support::FatalReport;
using testing_support::WithSpeed;

using sim::Service;

constexpr const char* kInterpreter = "C:\\COMMAND.COM";
constexpr const char* kDoorFile = "C:\\ZELK\\CHAIN.TXT";

class MainProcedureTest : public testing::Test {
 protected:
  MainProcedureTest() {
    pc_.SetEnvironment({"PATH=C:\\DOS", std::string("COMSPEC=") + kInterpreter});
    pc_.Disk().SetCurrentDirectory('C', "\\WORK");
    pc_.InstallProgram(kInterpreter, [this](sim::SimulatedPc& pc, const sim::ExecRecord& exec) {
      open_handles_at_exec_ = pc.Disk().OpenHandles();
      return sim::CommandInterpreter()(pc, exec);
    });
  }

  int Run(const std::string& tail, const std::vector<std::string>& door_lines) {
    pc_.Disk().AddFile(kDoorFile, AsDosText(door_lines));
    pc_.SetCommandTail(tail);
    return pc_.RunProgram();
  }

  std::string ChainOut() { return pc_.Disk().File("C:\\WORK\\CHAIN.OUT").value_or("<none>"); }

  sim::SimulatedPc pc_;
  std::size_t open_handles_at_exec_ = 99;
};

TEST_F(MainProcedureTest, TypicalRunFixesSpeedAndInstallsCopy) {
  const std::vector<std::string> lines = DoorLines(33);
  EXPECT_EQ(Run(" \\ZELK\\", lines), 6);
  std::vector<std::string> fixed = lines;
  fixed[19] = "9600";
  EXPECT_EQ(ChainOut(), AsChainOut(fixed));
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsChainOut(fixed)) << "the COPY put it in place";
  ASSERT_EQ(pc_.Execs().size(), 1u);
  const std::vector<std::uint8_t>& tail = pc_.Execs()[0].command_tail;
  EXPECT_EQ(std::string(tail.begin(), tail.end()), "\x21/C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT\r");
  EXPECT_EQ(open_handles_at_exec_, 0u) << "both files are closed before the COPY runs";
  EXPECT_EQ(pc_.Output(dos::kStandardOutput), "");
  EXPECT_EQ(pc_.Output(dos::kStandardError), "");
  EXPECT_EQ(pc_.LiveMemoryBlocks(), 0u);
}

TEST_F(MainProcedureTest, DoorFileIsOpenedByItsResolvedPath) {
  Run(" \\ZELK\\", DoorLines(33));
  const std::vector<sim::Call> opens = pc_.CallsOf(Service::OpenFile);
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens[0].path, "c:\\zelk\\chain.txt");
}

struct SpeedLineCase {
  const char* name;
  std::string line20;
  std::string written;
};

class SpeedLineTest : public MainProcedureTest,
                      public testing::WithParamInterface<SpeedLineCase> {};

TEST_P(SpeedLineTest, OnlyAcceptedValuesSurvive) {
  const std::vector<std::string> lines = DoorLines(33, GetParam().line20);
  EXPECT_EQ(Run(" \\ZELK\\", lines), 6);
  std::vector<std::string> expected = lines;
  expected[19] = GetParam().written;
  EXPECT_EQ(ChainOut(), AsChainOut(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SpeedLineTest,
    testing::Values(
        SpeedLineCase{"Accepted300", "300", "300"}, SpeedLineCase{"Accepted1200", "1200", "1200"},
        SpeedLineCase{"Accepted2400", "2400", "2400"},
        SpeedLineCase{"Accepted4800", "4800", "4800"},
        SpeedLineCase{"Accepted9600", "9600", "9600"}, SpeedLineCase{"AcceptedKb", "KB", "KB"},
        SpeedLineCase{"TrailingBlanksCompareEqual", "2400   ", "2400"},
        SpeedLineCase{"LowerCaseKb", "kb", "9600"}, SpeedLineCase{"LeadingZero", "02400", "9600"},
        SpeedLineCase{"Faster", "19200", "9600"}, SpeedLineCase{"Unknown", "600", "9600"},
        SpeedLineCase{"LeadingBlank", " 2400", "9600"}, SpeedLineCase{"Empty", "", "9600"},
        SpeedLineCase{"AcceptedThenMore", "9600 BPS", "9600"},
        SpeedLineCase{"KbThenMore", "KBX", "9600"}),
    [](const testing::TestParamInfo<SpeedLineCase>& row) { return row.param.name; });

TEST_F(MainProcedureTest, OnlyLineTwentyIsExamined) {
  std::vector<std::string> lines = DoorLines(33);
  lines[20] = "kb";
  Run(" \\ZELK\\", lines);
  std::vector<std::string> expected = lines;
  expected[19] = "9600";
  EXPECT_EQ(ChainOut(), AsChainOut(expected));
}

struct ExitCase {
  const char* name;
  std::string last_line;
  int status;
};

class ExitStatusTest : public MainProcedureTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitStatusTest, FirstThreeCharactersOfLastLineChoose) {
  EXPECT_EQ(Run(" \\ZELK\\", DoorLines(33, "19200", GetParam().last_line)), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    LastLines, ExitStatusTest,
    testing::Values(ExitCase{"S19200", "19200", 1}, ExitCase{"S38400", "38400", 2},
                    ExitCase{"S57600", "57600", 3}, ExitCase{"S9600", "9600", 4},
                    ExitCase{"S4800", "4800", 5}, ExitCase{"S2400", "2400", 6},
                    ExitCase{"S1200", "1200", 7}, ExitCase{"S300", "300", 8},
                    ExitCase{"LongerAfter120", "120000", 7}, ExitCase{"LongerAfter960", "96000", 4},
                    ExitCase{"LongerAfter300", "3000", 8}, ExitCase{"Unknown144", "14400", 9},
                    ExitCase{"Kb", "KB", 9}, ExitCase{"TooShort", "30", 9},
                    ExitCase{"LeadingBlank", " 9600", 9}, ExitCase{"Empty", "", 9}),
    [](const testing::TestParamInfo<ExitCase>& row) { return row.param.name; });

TEST_F(MainProcedureTest, LastLineWithoutLineEnd) {
  std::string door = AsDosText(DoorLines(32));
  door += "2400";
  pc_.Disk().AddFile(kDoorFile, door);
  pc_.SetCommandTail(" \\ZELK\\");
  EXPECT_EQ(pc_.RunProgram(), 6);
}

TEST_F(MainProcedureTest, ExactlyThirtyOneLinesRunsOn) {
  EXPECT_EQ(Run(" \\ZELK\\", DoorLines(31, "19200", "2400")), 6);
  EXPECT_EQ(pc_.Execs().size(), 1u);
}

TEST_F(MainProcedureTest, FiftyLinesAreAllCopied) {
  const std::vector<std::string> lines = DoorLines(50, "2400", "1200");
  EXPECT_EQ(Run(" \\ZELK\\", lines), 7);
  EXPECT_EQ(ChainOut(), AsChainOut(lines));
}

struct ShortCase {
  const char* name;
  int lines;
};

class ShortDoorFileTest : public MainProcedureTest,
                          public testing::WithParamInterface<ShortCase> {};

TEST_P(ShortDoorFileTest, StopsWithMessagesAndLeavesDoorFile) {
  const std::vector<std::string> lines = DoorLines(GetParam().lines);
  EXPECT_EQ(Run(" \\ZELK\\", lines), 0);
  EXPECT_EQ(pc_.Output(dos::kStandardOutput),
            "Reached end of Chain.txt.\r\n You need a newer version of ZELK\r\n");
  EXPECT_EQ(pc_.Output(dos::kStandardError), "");
  EXPECT_TRUE(pc_.Execs().empty());
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsDosText(lines));
  std::vector<std::string> expected = lines;
  if (expected.size() >= 20) expected[19] = "9600";
  EXPECT_EQ(ChainOut(), expected.empty() ? std::string("\x1A") : AsChainOut(expected));
  EXPECT_EQ(pc_.Disk().OpenHandles(), 0u);
  EXPECT_EQ(pc_.LiveMemoryBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortDoorFileTest,
                         testing::Values(ShortCase{"Empty", 0}, ShortCase{"Nineteen", 19},
                                         ShortCase{"Twenty", 20}, ShortCase{"Thirty", 30}),
                         [](const testing::TestParamInfo<ShortCase>& row) {
                           return row.param.name;
                         });

TEST_F(MainProcedureTest, MissingBoardDirectoryIsFatalBeforeChainOut) {
  pc_.SetCommandTail(" \\NOWHERE\\");
  EXPECT_EQ(pc_.RunProgram(), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 92 on C:CHAIN.TXT", "0040"));
  EXPECT_FALSE(pc_.Disk().File("C:\\WORK\\CHAIN.OUT"));
}

TEST_F(MainProcedureTest, ParameterEndingInBlanksNamesNoFile) {
  EXPECT_EQ(Run(" \\ZELK\\  ", DoorLines(33)), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 94 on <UNOPENED-FILE>", "0040"));
}

// A name that the file-name rules end before the field does: the COPY would be given
// more than the name that was opened, so nothing is opened, nothing written, no COPY.
struct CutNameCase {
  const char* name;
  std::string board;   // the parameter, a door file in it
  std::string beside;  // the file the cut name would have opened
};

class CutNameTest : public MainProcedureTest, public testing::WithParamInterface<CutNameCase> {};

TEST_P(CutNameTest, NameWithMoreAfterItsEndIsRefused) {
  const std::string door = "C:" + GetParam().board + "CHAIN.TXT";
  const std::string door_text = AsDosText(DoorLines(33));
  pc_.Disk().AddFile(door, door_text);
  pc_.Disk().AddFile(GetParam().beside, AsDosText(DoorLines(33)));
  pc_.SetCommandTail(" " + GetParam().board);
  EXPECT_EQ(pc_.RunProgram(), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 94 on <UNOPENED-FILE>", "0040"));
  EXPECT_TRUE(pc_.CallsOf(Service::OpenFile).empty());
  EXPECT_TRUE(pc_.CallsOf(Service::CreateNewFile).empty());
  EXPECT_TRUE(pc_.CallsOf(Service::CreateFile).empty());
  EXPECT_TRUE(pc_.Execs().empty());
  EXPECT_EQ(pc_.Disk().File(door), door_text);
  EXPECT_EQ(pc_.Disk().Files().size(), 2u) << "nothing created";
}

INSTANTIATE_TEST_SUITE_P(
    Names, CutNameTest,
    testing::Values(CutNameCase{"HighByteInDirectory", "\\Z\xE9LK\\", "C:\\Z"},
                    CutNameCase{"BlankInDirectory", "\\Z LK\\", "C:\\Z"},
                    CutNameCase{"PlusInDirectory", "\\Z+LK\\", "C:\\Z"},
                    CutNameCase{"CommaInDirectory", "\\ZE,LK\\", "C:\\ZE"},
                    CutNameCase{"QuoteAfterDoorFileName", "\\ZELK\\CHAIN.TXT\"",
                                "C:\\ZELK\\CHAIN.TXT"},
                    CutNameCase{"SemicolonAfterName", "\\ZELK\\CHAIN;", "C:\\ZELK\\CHAIN"}),
    [](const testing::TestParamInfo<CutNameCase>& row) { return row.param.name; });

// A close that DOS refuses may hide a write that never reached the disk: CHAIN.OUT must
// not be installed then. Its close is the second (the door file's comes first).
TEST_F(MainProcedureTest, RefusedCloseOfChainOutStopsBeforeTheCopy) {
  const std::vector<std::string> lines = DoorLines(33);
  pc_.AddFault({Service::CloseFile, 2, dos::kGeneralFailure, false});
  EXPECT_EQ(Run(" \\ZELK\\", lines), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 97 on C:CHAIN.OUT", "00BA"));
  EXPECT_TRUE(pc_.Execs().empty());
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsDosText(lines));
}

TEST_F(MainProcedureTest, RefusedFinalCloseAfterShortDoorFileIsFatal) {
  pc_.AddFault({Service::CloseFile, 2, dos::kGeneralFailure, false});
  EXPECT_EQ(Run(" \\ZELK\\", DoorLines(20)), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 97 on C:CHAIN.OUT", "0078"));
}

TEST_F(MainProcedureTest, WithoutInterpreterDoorFileStaysAndStatusStillFollows) {
  const std::vector<std::string> lines = DoorLines(33, "19200", "57600");
  pc_.SetEnvironment({"comspec=C:\\COMMAND.COM"});
  EXPECT_EQ(Run(" \\ZELK\\", lines), 3);
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsDosText(lines));
  std::vector<std::string> fixed = lines;
  fixed[19] = "9600";
  EXPECT_EQ(ChainOut(), AsChainOut(fixed));
}

// A COPY that never ran must not read as success: the status still tells the speed, so
// the line on standard error is what tells the sysop the door file is the old one.
struct CopyNotStartedCase {
  const char* name;
  std::vector<std::string> environment;
  std::optional<std::uint16_t> refused_with;  // EXEC's answer; else the PC's own
  std::string line;
};

class CopyNotStartedTest : public MainProcedureTest,
                           public testing::WithParamInterface<CopyNotStartedCase> {};

TEST_P(CopyNotStartedTest, OneLineOnStandardErrorAndTheSpeedStatus) {
  const CopyNotStartedCase& row = GetParam();
  const std::vector<std::string> lines = DoorLines(33, "19200", "57600");
  pc_.SetEnvironment(row.environment);
  if (row.refused_with) pc_.AddFault({Service::Execute, 1, *row.refused_with});
  EXPECT_EQ(Run(" \\ZELK\\", lines), 3);
  EXPECT_EQ(pc_.Output(dos::kStandardError), row.line);
  EXPECT_EQ(pc_.Output(dos::kStandardOutput), "");
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsDosText(lines));
  EXPECT_EQ(pc_.LiveMemoryBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CopyNotStartedTest,
    testing::Values(
        CopyNotStartedCase{
            "NoComspec", {"PATH=C:\\DOS"}, {}, "QV: CHAIN.TXT not updated: COMSPEC not set\r\n"},
        CopyNotStartedCase{"ComspecInLowerCaseIsNone",
                           {"comspec=C:\\COMMAND.COM"},
                           {},
                           "QV: CHAIN.TXT not updated: COMSPEC not set\r\n"},
        CopyNotStartedCase{
            "EmptyComspec", {"COMSPEC="}, {}, "QV: CHAIN.TXT not updated: COMSPEC is empty\r\n"},
        CopyNotStartedCase{
            "NoSuchProgram",
            {"COMSPEC=C:\\DOS\\NONE.COM"},
            {},
            "QV: CHAIN.TXT not updated: COMSPEC program not found (DOS error 2)\r\n"},
        CopyNotStartedCase{
            "NotAProgram",
            {"COMSPEC=C:\\COMMAND.COM"},
            dos::kBadFormat,
            "QV: CHAIN.TXT not updated: COMSPEC names no program (DOS error 11)\r\n"},
        CopyNotStartedCase{"ExecRefusedForMemory",
                           {"COMSPEC=C:\\COMMAND.COM"},
                           dos::kInsufficientMemory,
                           "QV: CHAIN.TXT not updated: not enough memory for the COMSPEC program "
                           "(DOS error 8)\r\n"},
        CopyNotStartedCase{
            "ExecRefusedForAnotherCause",
            {"COMSPEC=C:\\COMMAND.COM"},
            dos::kGeneralFailure,
            "QV: CHAIN.TXT not updated: COMSPEC program not started (DOS error 31)\r\n"}),
    [](const testing::TestParamInfo<CopyNotStartedCase>& row) { return row.param.name; });

// A board directory deep enough that the door file's name runs to `length` characters of
// parameter: C:\ then directories, ending in a backslash. Below 4 characters, a directory
// below the current one: 3 is the shortest parameter that gets no usage message.
std::string BoardOfLength(std::size_t length) {
  if (length < 4) return std::string(length - 1, 'Z') + "\\";
  std::string board = "C:\\";
  while (board.size() < length - 1) board += board.size() % 9 == 8 ? '\\' : 'D';
  if (board.back() == '\\') board.back() = 'D';
  return board + "\\";
}

class LongParameterTest : public MainProcedureTest,
                          public testing::WithParamInterface<std::size_t> {};

TEST_P(LongParameterTest, CopyCommandNamesTheWholeDoorFile) {
  const std::string board = BoardOfLength(GetParam());
  ASSERT_EQ(board.size(), GetParam());
  const std::vector<std::string> lines = DoorLines(33);
  const std::string door = pc_.Disk().FullPath(board + "CHAIN.TXT").value;
  pc_.Disk().AddFile(door, AsDosText(lines));
  pc_.SetCommandTail(" " + board);
  EXPECT_EQ(pc_.RunProgram(), 6);
  ASSERT_EQ(pc_.Execs().size(), 1u);
  const std::vector<std::uint8_t>& tail = pc_.Execs()[0].command_tail;
  EXPECT_EQ(std::string(tail.begin() + 4, tail.end() - 1), "COPY CHAIN.OUT " + board + "CHAIN.TXT");
  std::vector<std::string> fixed = lines;
  fixed[19] = "9600";
  EXPECT_EQ(pc_.Disk().File(door), AsChainOut(fixed));
  EXPECT_EQ(pc_.Disk().Files().size(), 2u) << "no stray file beside the door file";
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongParameterTest, testing::Values(3, 56, 60, 65));

}  // namespace
}  // namespace kvasdorn
