// The whole job on the simulated PC: the rewriting pass, the COPY and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// Used for COMSPEC and for the installed program alike; the two must agree, or EXEC would find no
// program at that path.
constexpr const char* kInterpreter = "C:\\COMMAND.COM";
constexpr const char* kDoorFile = "C:\\ZELK\\CHAIN.TXT";

// A PC ready for a whole run: COMSPEC is set, an interpreter that can carry out the COPY is
// installed, and the current directory is \WORK. CHAIN.OUT is named without a path, so it lands
// there, apart from the door file in \ZELK. Tests change the PC first and then call Run, which
// plants the door file and starts the program; what they compare is left on the disk, in the
// outputs and in the list of calls.
class MainProcedureTest : public testing::Test {
 protected:
  MainProcedureTest() {
    pc_.SetEnvironment({"PATH=C:\\DOS", std::string("COMSPEC=") + kInterpreter});
    pc_.Disk().SetCurrentDirectory('C', "\\WORK");
    // The program installed under the interpreter's path notes the open handles at the moment EXEC
    // starts it, and then hands over to the simulated interpreter. After the run it would be too
    // late to tell whether the files were closed before the COPY or after it.
    pc_.InstallProgram(kInterpreter, [this](sim::SimulatedPc& pc, const sim::ExecRecord& exec) {
      open_handles_at_exec_ = pc.Disk().OpenHandles();
      return sim::CommandInterpreter()(pc, exec);
    });
  }

  // The door file is planted here, so what a test does to the PC beforehand is already in force
  // when the program opens it. Returns the program's exit status.
  int Run(const std::string& tail, const std::vector<std::string>& door_lines) {
    pc_.Disk().AddFile(kDoorFile, AsDosText(door_lines));
    pc_.SetCommandTail(tail);
    return pc_.RunProgram();
  }

  std::string ChainOut() { return pc_.Disk().File("C:\\WORK\\CHAIN.OUT").value_or("<none>"); }

  sim::SimulatedPc pc_;
  // Starts at a number that no good run leaves, so a 0 proves that the interpreter was started and
  // found nothing open.
  std::size_t open_handles_at_exec_ = 99;
};

TEST_F(MainProcedureTest, TypicalRunFixesSpeedAndInstallsCopy) {
  const std::vector<std::string> lines = DoorLines(33);
  // Status 6 stands for a last line that begins with "240"; the table of exit statuses below has
  // the others.
  EXPECT_EQ(Run(" \\ZELK\\", lines), 6);
  std::vector<std::string> fixed = lines;
  fixed[19] = "9600";
  EXPECT_EQ(ChainOut(), AsChainOut(fixed));
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsChainOut(fixed)) << "the COPY put it in place";
  ASSERT_EQ(pc_.Execs().size(), 1u);
  const std::vector<std::uint8_t>& tail = pc_.Execs()[0].command_tail;
  // The first byte is the length as DOS wants it: 21h is 33, the characters from /C to the end of
  // CHAIN.TXT. The CR that ends the tail is not counted.
  EXPECT_EQ(std::string(tail.begin(), tail.end()), "\x21/C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT\r");
  EXPECT_EQ(open_handles_at_exec_, 0u) << "both files are closed before the COPY runs";
  EXPECT_EQ(pc_.Output(dos::kStandardOutput), "");
  EXPECT_EQ(pc_.Output(dos::kStandardError), "");
  EXPECT_EQ(pc_.LiveMemoryBlocks(), 0u);
}

// The parameter names no drive, so the path must come out with the current drive in front, and in
// lower case.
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

// The comparison takes the whole line with trailing blanks ignored: "2400   " is accepted, but "
// 2400", "02400" and "240" are not. "KBX" shows that an accepted beginning is not enough, and "kb"
// that case counts. What is not accepted becomes 9600, even a faster speed such as 19200.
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
        SpeedLineCase{"KbThenMore", "KBX", "9600"}, SpeedLineCase{"ShortOfAccepted", "240", "9600"},
        SpeedLineCase{"KOnly", "K", "9600"}),
    ::kvasdorn::testing_support::RowName());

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

// Three characters decide: "120000" counts as 1200 and gives 7, "3000" counts as 300 and gives 8.
// "30" is too short for a match, and the blank in " 9600" is one of its three characters, so both
// give 9, as an empty line does.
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
    ::kvasdorn::testing_support::RowName());

TEST_F(MainProcedureTest, LastLineWithoutLineEnd) {
  std::string door = AsDosText(DoorLines(32));
  door += "2400";
  pc_.Disk().AddFile(kDoorFile, door);
  pc_.SetCommandTail(" \\ZELK\\");
  EXPECT_EQ(pc_.RunProgram(), 6);
}

// The shortest door file that is still installed: with 30 lines, as in the short files below, the
// program stops before the COPY.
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

// A door file that ends too early is no failure to the program: it tells the user on standard
// output and ends with 0. CHAIN.OUT is nevertheless written and closed with the lines read so far,
// but no interpreter is started, so the door file keeps its bytes.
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
  // With no lines at all, CHAIN.OUT holds one byte: 1Ah, the DOS end-of-file mark.
  EXPECT_EQ(ChainOut(), expected.empty() ? std::string("\x1A") : AsChainOut(expected));
  EXPECT_EQ(pc_.Disk().OpenHandles(), 0u);
  EXPECT_EQ(pc_.LiveMemoryBlocks(), 0u);
}

// 19 lines end just before the line to correct and 20 end with it; 30 are one fewer than a run
// needs.
INSTANTIATE_TEST_SUITE_P(Lengths, ShortDoorFileTest,
                         testing::Values(ShortCase{"Empty", 0}, ShortCase{"Nineteen", 19},
                                         ShortCase{"Twenty", 20}, ShortCase{"Thirty", 30}),
                         ::kvasdorn::testing_support::RowName());

TEST_F(MainProcedureTest, MissingBoardDirectoryIsFatalBeforeChainOut) {
  pc_.SetCommandTail(" \\NOWHERE\\");
  EXPECT_EQ(pc_.RunProgram(), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 92 on C:CHAIN.TXT", "0040"));
  // The door file is opened before CHAIN.OUT is created, so a wrong board name leaves no file
  // behind and does not empty an older CHAIN.OUT.
  EXPECT_FALSE(pc_.Disk().File("C:\\WORK\\CHAIN.OUT"));
}

// What a DOS shell leaves of `KVASDORN \ZELK\ >NUL`: the blanks before the redirection.
struct TrailingBlanksCase {
  const char* name;
  std::string tail;
};

class TrailingBlanksTest : public MainProcedureTest,
                           public testing::WithParamInterface<TrailingBlanksCase> {};

TEST_P(TrailingBlanksTest, BoardIsNamedWithoutThem) {
  const std::vector<std::string> lines = DoorLines(33);
  EXPECT_EQ(Run(GetParam().tail, lines), 6);
  EXPECT_EQ(pc_.Output(dos::kStandardError), "");
  EXPECT_EQ(pc_.CallsOf(Service::OpenFile).at(0).path, "c:\\zelk\\chain.txt");
  ASSERT_EQ(pc_.Execs().size(), 1u);
  const std::vector<std::uint8_t>& tail = pc_.Execs()[0].command_tail;
  // The length byte is the same 21h as for a tail without blanks: a blank left at the end of the
  // parameter would stand inside the path, before CHAIN.TXT.
  EXPECT_EQ(std::string(tail.begin(), tail.end()), "\x21/C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT\r");
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsChainOut(WithSpeed(lines, "9600")));
}

INSTANTIATE_TEST_SUITE_P(Tails, TrailingBlanksTest,
                         testing::Values(TrailingBlanksCase{"OneBlankBeforeRedirection",
                                                            " \\ZELK\\ "},
                                         TrailingBlanksCase{"SeveralBlanks", "   \\ZELK\\   "},
                                         TrailingBlanksCase{"AfterAnOptionGroup", "/X \\ZELK\\ "}),
                         ::kvasdorn::testing_support::RowName());

// Blanks inside the text stay: they end the door file's name.
TEST_F(MainProcedureTest, BlankInsideParameterStillNamesNoFile) {
  EXPECT_EQ(Run(" \\ZE LK\\ ", DoorLines(33)), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 94 on <UNOPENED-FILE>", "0040"));
}

// A TAB is no blank: it stays at the end of the text and ends the name.
TEST_F(MainProcedureTest, TabAtTheEndStaysInTheParameter) {
  // The blank after the TAB goes, and the trimming stops at the TAB, which is then the last
  // character before CHAIN.TXT is added.
  EXPECT_EQ(Run(" \\ZELK\\\t ", DoorLines(33)), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 94 on <UNOPENED-FILE>", "0040"));
}

// A name that the file-name rules end before the field does: the COPY would be given
// more than the name that was opened, so nothing is opened, nothing written, no COPY.
struct CutNameCase {
  // In "\Z LK\CHAIN.TXT" the name would end at the blank, so a program that opened what it had so
  // far would read C:\Z, while the COPY was given the longer text.
  const char* name;
  std::string board;   // the parameter, a door file in it
  std::string beside;  // the file the cut name would have opened
};

class CutNameTest : public MainProcedureTest, public testing::WithParamInterface<CutNameCase> {};

// Both files exist, the one with the odd character in its name and the one that the cut name would
// reach. The refusal therefore comes from the name itself and not from a file that DOS could not
// find.
TEST_P(CutNameTest, NameWithMoreAfterItsEndIsRefused) {
  const std::string door = "C:" + GetParam().board + "CHAIN.TXT";
  const std::string door_text = AsDosText(DoorLines(33));
  pc_.Disk().AddFile(door, door_text);
  pc_.Disk().AddFile(GetParam().beside, AsDosText(DoorLines(33)));
  pc_.SetCommandTail(" " + GetParam().board);
  EXPECT_EQ(pc_.RunProgram(), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 94 on <UNOPENED-FILE>", "0040"));
  // Not even an attempt may be made: the open and both ways of creating a file must be missing
  // from the calls, not just fail.
  EXPECT_TRUE(pc_.CallsOf(Service::OpenFile).empty());
  EXPECT_TRUE(pc_.CallsOf(Service::CreateNewFile).empty());
  EXPECT_TRUE(pc_.CallsOf(Service::CreateFile).empty());
  EXPECT_TRUE(pc_.Execs().empty());
  EXPECT_EQ(pc_.Disk().File(door), door_text);
  // The two are those planted above, so there is no CHAIN.OUT either.
  EXPECT_EQ(pc_.Disk().Files().size(), 2u) << "nothing created";
}

// The character that ends the name may stand in a directory or after the file name. CHAIN.TXT is
// added to the parameter in each case, so in the last two rows it comes after the quote or the
// semicolon.
INSTANTIATE_TEST_SUITE_P(Names, CutNameTest,
                         testing::Values(CutNameCase{"HighByteInDirectory", "\\Z\xE9LK\\", "C:\\Z"},
                                         CutNameCase{"BlankInDirectory", "\\Z LK\\", "C:\\Z"},
                                         CutNameCase{"PlusInDirectory", "\\Z+LK\\", "C:\\Z"},
                                         CutNameCase{"CommaInDirectory", "\\ZE,LK\\", "C:\\ZE"},
                                         CutNameCase{"QuoteAfterDoorFileName",
                                                     "\\ZELK\\CHAIN.TXT\"", "C:\\ZELK\\CHAIN.TXT"},
                                         CutNameCase{"SemicolonAfterName", "\\ZELK\\CHAIN;",
                                                     "C:\\ZELK\\CHAIN"}),
                         ::kvasdorn::testing_support::RowName());

// A close that DOS refuses may hide a write that never reached the disk: CHAIN.OUT must
// not be installed then. Its close is the second (the door file's comes first).
TEST_F(MainProcedureTest, RefusedCloseOfChainOutStopsBeforeTheCopy) {
  const std::vector<std::string> lines = DoorLines(33);
  // The 2 picks the second close of the run. The first must succeed, or the failure would be
  // reported on the door file instead.
  pc_.AddFault({Service::CloseFile, 2, dos::kGeneralFailure, false});
  EXPECT_EQ(Run(" \\ZELK\\", lines), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 97 on C:CHAIN.OUT", "00BA"));
  EXPECT_TRUE(pc_.Execs().empty());
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsDosText(lines));
}

// With 20 lines the program closes CHAIN.OUT on its way to the early stop, which is another call
// than the close before the COPY, as the different location in the report shows. The refused close
// turns the usual status 0 into 99.
TEST_F(MainProcedureTest, RefusedFinalCloseAfterShortDoorFileIsFatal) {
  pc_.AddFault({Service::CloseFile, 2, dos::kGeneralFailure, false});
  EXPECT_EQ(Run(" \\ZELK\\", DoorLines(20)), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 97 on C:CHAIN.OUT", "0078"));
}

TEST_F(MainProcedureTest, WithoutInterpreterDoorFileStaysAndStatusStillFollows) {
  const std::vector<std::string> lines = DoorLines(33, "19200", "57600");
  // Environment names are compared with their case, so this entry does not count as COMSPEC. The
  // pass itself needs no interpreter: CHAIN.OUT is complete, and the last line, "57600", still
  // gives status 3.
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
  // `line` is all of standard error, CR LF included. Each cause has its own wording, and where
  // EXEC gave an error its number follows in brackets.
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
  // The fault hits the first EXEC. Rows without one leave the answer to the PC, which has no
  // program under the path that COMSPEC gives, or are never asked because COMSPEC is missing or
  // empty.
  if (row.refused_with) pc_.AddFault({Service::Execute, 1, *row.refused_with, true});
  EXPECT_EQ(Run(" \\ZELK\\", lines), 3);
  EXPECT_EQ(pc_.Output(dos::kStandardError), row.line);
  EXPECT_EQ(pc_.Output(dos::kStandardOutput), "");
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsDosText(lines));
  // Memory must be given back on this path too, where no COPY ran.
  EXPECT_EQ(pc_.LiveMemoryBlocks(), 0u);
}

// A COMSPEC that is set but empty is told apart from one that is not set. NoSuchProgram needs no
// fault, since COMMAND.COM is the one program installed; the three rows after it plant EXEC's
// answer while the path itself is right.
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
    ::kvasdorn::testing_support::RowName());

// A board directory deep enough that the door file's name runs to `length` characters of
// parameter: C:\ then directories, ending in a backslash. Below 4 characters, a directory
// below the current one: 3 is the shortest parameter that gets no usage message.
std::string BoardOfLength(std::size_t length) {
  // The length counts the backslash: 3 gives "ZZ\", which has no drive or root and so lies below
  // \WORK.
  if (length < 4) return std::string(length - 1, 'Z') + "\\";
  // Each position that leaves 8 when divided by 9 becomes a backslash, so the directories have up
  // to eight letters, as DOS allows. For 12 this gives C:\DDDDD\DD and then the last backslash.
  std::string board = "C:\\";
  while (board.size() < length - 1) board += board.size() % 9 == 8 ? '\\' : 'D';
  // If the filling stopped on a backslash, the one added below would make two in a row. That
  // happens when the length leaves 1 when divided by 9, such as 64.
  if (board.back() == '\\') board.back() = 'D';
  return board + "\\";
}

class LongParameterTest : public MainProcedureTest,
                          public testing::WithParamInterface<std::size_t> {};

// The door file's name must pass uncut through both uses, the open and the COPY command. If the
// command lost its end, the COPY would create a file under the shorter name and leave the door
// file old; the contents and the count of files at the end catch that.
TEST_P(LongParameterTest, CopyCommandNamesTheWholeDoorFile) {
  const std::string board = BoardOfLength(GetParam());
  ASSERT_EQ(board.size(), GetParam());
  const std::vector<std::string> lines = DoorLines(33);
  // The shortest board is relative, so the file has to be planted under the full path that the PC
  // makes of the name.
  const std::string door = pc_.Disk().FullPath(board + "CHAIN.TXT").value;
  pc_.Disk().AddFile(door, AsDosText(lines));
  pc_.SetCommandTail(" " + board);
  EXPECT_EQ(pc_.RunProgram(), 6);
  ASSERT_EQ(pc_.Execs().size(), 1u);
  const std::vector<std::uint8_t>& tail = pc_.Execs()[0].command_tail;
  // Leaves out the length byte and "/C " at the front, 4 characters together, and the CR at the
  // end.
  EXPECT_EQ(std::string(tail.begin() + 4, tail.end() - 1), "COPY CHAIN.OUT " + board + "CHAIN.TXT");
  std::vector<std::string> fixed = lines;
  fixed[19] = "9600";
  EXPECT_EQ(pc_.Disk().File(door), AsChainOut(fixed));
  // The two are the door file and CHAIN.OUT.
  EXPECT_EQ(pc_.Disk().Files().size(), 2u) << "no stray file beside the door file";
}

// 3 is the shortest parameter that runs at all. With 65 characters the door file's name comes to
// 74, since CHAIN.TXT adds 9.
INSTANTIATE_TEST_SUITE_P(Lengths, LongParameterTest, testing::Values(3, 56, 60, 65));

// A DOS that answers function 30h at all has handles: only major version 0 is DOS 1. A
// VERSION= setting that gives 1 must run like DOS 2.x, never stop with a status of 0.
struct DosVersionCase {
  const char* name;
  std::uint8_t major;
  std::uint8_t minor;
  int status;
};

class DosVersionTest : public MainProcedureTest,
                       public testing::WithParamInterface<DosVersionCase> {};

// The version must be set before Run, since the program asks for it at its start. A refused
// version leaves the door file alone; the others must do the whole job, the COPY included.
TEST_P(DosVersionTest, OnlyMajorZeroIsRefused) {
  pc_.SetVersion(GetParam().major, GetParam().minor);
  const std::vector<std::string> lines = DoorLines(33);
  EXPECT_EQ(Run(" \\ZELK\\", lines), GetParam().status);
  if (GetParam().status == 99) {
    EXPECT_EQ(pc_.Output(dos::kStandardError), FatalReport("QV: DOS 2.0 required", "0010"));
    EXPECT_EQ(pc_.Disk().File(kDoorFile), AsDosText(lines));
    return;
  }
  EXPECT_EQ(pc_.Output(dos::kStandardError), "");
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsChainOut(WithSpeed(lines, "9600")));
  // DOS has the create-new call from version 3.0 on. Below that the program must get its CHAIN.OUT
  // by the older create call, and major version 1 is treated in the same way as 2.
  if (GetParam().major < 3) {
    EXPECT_TRUE(pc_.CallsOf(Service::CreateNewFile).empty()) << "no create-new before DOS 3";
  }
}

// Status 99 for major 0 keeps a batch file from taking the refusal for a speed or for the early
// stop's 0. The row with major 1 is the one that a plain comparison with 2 would refuse.
INSTANTIATE_TEST_SUITE_P(Versions, DosVersionTest,
                         testing::Values(DosVersionCase{"DosOne", 0, 0, 99},
                                         DosVersionCase{"MajorOneRunsAsDosTwo", 1, 0, 6},
                                         DosVersionCase{"DosTwo", 2, 0, 6},
                                         DosVersionCase{"Dos330", 3, 30, 6}),
                         ::kvasdorn::testing_support::RowName());

// A Ctrl-C typed during the pass waits in the keyboard buffer (DOS's file calls never
// look): the program must find it before the COPY does, and stop with a status no batch
// file takes for a speed, the door file as it was.
TEST_F(MainProcedureTest, BreakTypedDuringThePassStopsBeforeTheCopy) {
  const std::vector<std::string> lines = DoorLines(33);
  // The key is waiting before the program starts, yet the pass must finish first, which the
  // complete CHAIN.OUT below confirms.
  pc_.PlantBreak();
  EXPECT_EQ(Run(" \\ZELK\\", lines), 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError), FatalReport("QV: Break", "00C8"));
  EXPECT_TRUE(pc_.Execs().empty());
  EXPECT_EQ(pc_.Disk().File(kDoorFile), AsDosText(lines));
  EXPECT_EQ(ChainOut(), AsChainOut(WithSpeed(lines, "9600"))) << "CHAIN.OUT is complete";
  // Interrupts 0 and 4 are the processor's divide error and overflow. The program puts its own
  // handlers there, and a vector still pointing at them after the end would lead into memory that
  // is no longer the program's.
  EXPECT_EQ(pc_.Vector(0), pc_.OriginalVector(0));
  EXPECT_EQ(pc_.Vector(4), pc_.OriginalVector(4));
  EXPECT_EQ(pc_.LiveMemoryBlocks(), 0u);
}

// Looks at the order of the calls and not at their effect: a key typed between the check and EXEC
// would reach the COPY, so no other DOS call may come between them except putting back the
// handlers.
TEST_F(MainProcedureTest, BreakIsLookedForRightBeforeTheInterpreterStarts) {
  Run(" \\ZELK\\", DoorLines(33));
  const std::vector<sim::Call>& calls = pc_.Calls();
  const auto exec = std::find_if(calls.begin(), calls.end(),
                                 [](const sim::Call& c) { return c.service == Service::Execute; });
  ASSERT_NE(exec, calls.end());
  // Only the system's trap handlers go back in between.
  auto before = exec - 1;
  while (before != calls.begin() && before->service == Service::SetInterruptVector) --before;
  EXPECT_EQ(before->service, Service::BreakPending);
  // Looking earlier as well would not help, since a later key would still be waiting; one look,
  // right before the start, is what the program does.
  EXPECT_EQ(pc_.CallsOf(Service::BreakPending).size(), 1u);
}

// The COPY empties the door file before it writes: on a disk with room for CHAIN.OUT but
// not for the grown door file it would end with no door file at all. `room` is what the
// disk has left once CHAIN.OUT is written, against what the COPY needs beyond the room
// the door file gives up.
struct CopyRoomCase {
  const char* name;
  std::string line20;
  int room;  // bytes beyond what the COPY needs; negative: short by that many
  std::function<void(sim::SimulatedPc&)> set_up;
  bool copied;
};

class CopyRoomTest : public MainProcedureTest, public testing::WithParamInterface<CopyRoomCase> {};

// Each row sets the disk's free bytes so that CHAIN.OUT fits and just the room left after it
// decides. If the COPY fits, it must replace the door file; if it does not, the program must end
// with 99 before EXEC, with the old door file whole.
TEST_P(CopyRoomTest, CopyThatCannotFitIsNeverStarted) {
  const std::vector<std::string> lines = DoorLines(33, GetParam().line20);
  const std::string door = AsDosText(lines);
  const std::string fixed = AsChainOut(WithSpeed(lines, "9600"));
  // The growth in bytes. It is worked out in a signed type because a shorter speed makes the file
  // shrink: "19200" becomes "9600".
  const long needed = static_cast<long>(fixed.size()) - static_cast<long>(door.size());
  // Room for CHAIN.OUT itself, then for the growth, then the row's surplus or shortage. A door
  // file that shrinks counts as 0, for the room it gives up is enough for the new one.
  pc_.Disk().SetBytesLeft('C', static_cast<std::size_t>(static_cast<long>(fixed.size()) +
                                                        std::max(needed, 0L) + GetParam().room));
  // Faults are planted before the run, whose first query of that kind then fails.
  GetParam().set_up(pc_);
  const int status = Run(" \\ZELK\\", lines);
  EXPECT_EQ(ChainOut(), fixed);
  if (GetParam().copied) {
    EXPECT_EQ(status, 6);
    EXPECT_EQ(pc_.Output(dos::kStandardError), "");
    EXPECT_EQ(pc_.Disk().File(kDoorFile), fixed);
    return;
  }
  EXPECT_EQ(status, 99);
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            FatalReport("QV: File status 34 on C:CHAIN.TXT", "00C2"));
  EXPECT_TRUE(pc_.Execs().empty());
  EXPECT_EQ(pc_.Disk().File(kDoorFile), door) << "the door file is untouched";
  EXPECT_EQ(pc_.Disk().OpenHandles(), 0u);
}

// A row without a fault still needs something to call, since calling an empty std::function throws
// std::bad_function_call.
void NoFault(sim::SimulatedPc&) {}

INSTANTIATE_TEST_SUITE_P(
    Disks, CopyRoomTest,
    testing::Values(CopyRoomCase{"GrownDoorFileFitsExactly", "", 0, NoFault, true},
                    CopyRoomCase{"GrownDoorFileOneByteShort", "", -1, NoFault, false},
                    CopyRoomCase{"GrownDoorFileFarShort", "", -4, NoFault, false},
                    CopyRoomCase{"ShrunkDoorFileNeedsNoRoom", "19200", 0, NoFault, true},
                    CopyRoomCase{"RefusedFreeSpaceQueryGoesOn", "", 0,
                                 [](sim::SimulatedPc& pc) {
                                   pc.AddFault({Service::GetDiskFreeSpace, 1, dos::kInvalidDrive});
                                 },
                                 true},
                    CopyRoomCase{"UnknownDoorSizeGoesOn", "", 0,
                                 [](sim::SimulatedPc& pc) {
                                   // The door file's size comes from a seek to its end, so
                                   // refusing that seek leaves the size unknown.
                                   pc.AddFault({Service::SeekFileEnd, 1, dos::kGeneralFailure});
                                 },
                                 true}),
    ::kvasdorn::testing_support::RowName());

// The current drive is C:, where CHAIN.OUT is written, but the COPY writes to A:. Asking about the
// current drive would measure the wrong disk.
TEST_F(MainProcedureTest, RoomIsAskedOfTheDoorFilesDrive) {
  pc_.Disk().AddFile("A:\\ZELK\\CHAIN.TXT", AsDosText(DoorLines(33)));
  pc_.SetCommandTail(" A:\\ZELK\\");
  EXPECT_EQ(pc_.RunProgram(), 6);
  const std::vector<sim::Call> asked = pc_.CallsOf(Service::GetDiskFreeSpace);
  ASSERT_EQ(asked.size(), 1u);
  // For this call the PC records the drive number in the handle's field: 1 is A:, as DOS counts
  // them, and 0 would mean the current drive.
  EXPECT_EQ(asked[0].handle, 1) << "drive A:";
}

}  // namespace
}  // namespace kvasdorn
