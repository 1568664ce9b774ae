// KVASDORN.COM under DOSBox, every case in one run of DOSBox: its files, exit statuses
// and screens against what the POSIX program does with the same inputs, and the trap
// vectors after every way the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

#include "dosbox/dosbox_run.h"
#include "e2e/e2e_support.h"
#include "support/board_fixtures.h"
#include "support/door_text.h"
#include "support/posix_reference.h"
#include "support/row_name.h"

namespace kvasdorn::dosbox {
namespace {

using testing_support::AsDosText;
using testing_support::Board;
using testing_support::DoorLines;
using testing_support::FatalReport;
using testing_support::NoParameter;
using testing_support::PosixInput;
using testing_support::PosixOutcome;
using testing_support::ReadIfThere;
using testing_support::RunPosix;
using testing_support::WithChainOut;

// What DOSBox's own COPY shows for the one file it copied.
constexpr std::string_view kDosboxCopied = " CHAIN.OUT\r\n   1 File(s) copied.\r\n";
constexpr std::string_view kEchoed = "One\r\nTwo\r\nThree\r\n";
// An existing CHAIN.OUT that the program must not overwrite ("9I").
constexpr std::string_view kProtectedChainOut = "X\x1A protected";
constexpr std::chrono::seconds kRunLimit{90};

std::string SampleBoard() {
  return testing_support::ReadFile(KVASDORN_SAMPLE_DIR "/board/CHAIN.TXT");
}
std::string Door(int lines, std::string speed = "19200", std::string last = "2400") {
  return AsDosText(DoorLines(lines, std::move(speed), std::move(last)));
}

// "C/CASE/WORK" as the batch names it: \CASE\WORK.
std::string DosDirectory(std::string_view drive_path) {
  return e2e::DosName(std::string(drive_path.substr(1)));
}

// A run that reaches the COPY: where the board and the working directory lie.
struct CompleteRun {
  std::string name;
  std::string board;  // drive path of the board directory
  std::string work;
  std::string door;
  std::string parameter;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

// A board whose parameter, drive and directory included, has `length` characters: long
// enough that an 80-character COPY command would have been cut, short enough for DOS's
// 63-character directories. Directories of 8 characters, as DOS allows.
CompleteRun LongParameterRun(std::size_t length) {
  const std::string name = "LONG" + std::to_string(length);
  std::string board = "C/" + name;
  std::size_t remaining = length - ("C:\\" + name + "\\").size();
  while (remaining > 9) {
    const std::size_t part = remaining - 9 == 1 ? 7 : 8;
    board += "/" + std::string(part, 'D');
    remaining -= part + 1;
  }
  board += "/" + std::string(remaining - 1, 'E');
  const std::string parameter = "C:" + DosDirectory(board) + "\\";
  if (parameter.size() != length) throw std::logic_error("no board of that length: " + parameter);
  return {name, board, "C/" + name, Door(33), parameter, {}, {}};
}

std::vector<CompleteRun> CompleteRuns() {
  return {
      {"TYPICAL", "C/TYPICAL/ZELK", "C/TYPICAL/WORK", SampleBoard(), "\\TYPICAL\\ZELK\\", {}, {}},
      {"DOS2",
       "C/DOS2/ZELK",
       "C/DOS2/WORK",
       SampleBoard(),
       "\\DOS2\\ZELK\\",
       {"VER SET 2 0"},
       {"VER SET 5 0"}},
      // A VERSION= setting may make DOS answer function 30h with major version 1: a DOS
      // that answers has handles.
      {"DOSONE",
       "C/DOSONE/ZELK",
       "C/DOSONE/WORK",
       SampleBoard(),
       "\\DOSONE\\ZELK\\",
       {"VER SET 1 0"},
       {"VER SET 5 0"}},
      // Last fit, left by another program, hands out blocks from the top of memory.
      {"LASTFIT",
       "C/LASTFIT/ZELK",
       "C/LASTFIT/WORK",
       SampleBoard(),
       "\\LASTFIT\\ZELK\\",
       {"C:\\STRATEGY.COM C:\\LASTFIT\\SB.BIN 2"},
       {"C:\\STRATEGY.COM C:\\LASTFIT\\SA.BIN 0"}},
      {"BESTFIT",
       "C/BESTFIT/ZELK",
       "C/BESTFIT/WORK",
       SampleBoard(),
       "\\BESTFIT\\ZELK\\",
       {"C:\\STRATEGY.COM C:\\BESTFIT\\SB.BIN 1"},
       {"C:\\STRATEGY.COM C:\\BESTFIT\\SA.BIN 0"}},
      {"RELATIVE", "C/RELATIVE/BOARD", "C/RELATIVE", Door(33, "2400", "9600"), "BOARD\\", {}, {}},
      {"DRIVE", "D/ZELK", "C/DRIVE/WORK", Door(33), "D:\\ZELK\\", {}, {}},
      LongParameterRun(56),
      LongParameterRun(60),
      LongParameterRun(65)};
}

// A run whose messages or report the screen shows, after `echoed` lines of the shell.
struct ShownRun {
  std::string name;
  PosixInput input;
  std::string echoed;
};

std::vector<ShownRun> ShownRuns() {
  return {{"USAGE", NoParameter(), ""},
          {"USAGEAT", NoParameter(), std::string(kEchoed)},
          {"SHORT", Board(Door(30)), ""},
          {"MISSING", Board(std::nullopt), ""},
          {"GUARD", WithChainOut(Door(33), std::string(kProtectedChainOut)), ""}};
}

// Standard output redirected to a file by the shell.
std::vector<ShownRun> RedirectedRuns() {
  return {{"REDIRUSE", NoParameter(), ""},
          {"REDIRSHO", Board(Door(30)), ""},
          {"REDIRERR", Board(std::nullopt), ""}};
}

// A COMSPEC that starts nothing: the run ends by its last line all the same.
struct NoInterpreterRun {
  std::string name;
  std::string comspec_line;
  // The POSIX run's COMSPEC that fails alike: none, or a file that is not there.
  std::optional<std::string> posix_comspec;
};

std::vector<NoInterpreterRun> NoInterpreterRuns() {
  return {{"NOSPEC", "SET COMSPEC=", std::nullopt},
          {"BADSPEC", "SET COMSPEC=C:\\NOPE\\COMMAND.COM", "/KVASDORN-NO-SUCH-COMMAND.COM"}};
}
const std::string kNoInterpreterDoor = Door(33, "19200", "38400");
const std::string kReadOnlyDoor = Door(33);

std::string Kvasdorn(std::string_view parameter) {
  return parameter.empty() ? "C:\\KVASDORN.COM" : "C:\\KVASDORN.COM " + std::string(parameter);
}

// The board of a ShownRun: \NAME\ZELK\, there only when the run has a door file.
void AddShown(DosboxRun& run, const ShownRun& shown, std::string_view redirect) {
  const std::string home = "C/" + shown.name;
  if (shown.input.door) run.PutFile(home + "/ZELK/CHAIN.TXT", *shown.input.door);
  if (shown.input.chain_out) run.PutFile(home + "/WORK/CHAIN.OUT", *shown.input.chain_out);
  run.MakeDirectory(home + "/WORK");
  std::vector<std::string> echo_lines;
  for (std::string_view text = shown.echoed; !text.empty();) {
    const std::size_t end = text.find("\r\n");
    echo_lines.push_back("ECHO " + std::string(text.substr(0, end)));
    text.remove_prefix(end + 2);
  }
  const std::string parameter = shown.input.parameter ? DosDirectory(home) + "\\ZELK\\" : "";
  run.Add({shown.name,
           DosDirectory(home + "/WORK"),
           echo_lines,
           Kvasdorn(parameter) + std::string(redirect),
           {}});
}

// A complete run with standard output redirected by the shell: a real DOS shell leaves the
// blank before ">" in the tail, DOSBox's drops it; the run must not care.
struct RedirectedCompleteRun {
  std::string name;
  std::string after_board;  // what follows the board directory on the line
  bool to_file = true;      // else nothing is redirected
};

std::vector<RedirectedCompleteRun> RedirectedCompleteRuns() {
  return {{"REDIRBL", " >C:\\REDIRBL\\OUT.TXT", true},
          {"REDIRNB", ">C:\\REDIRNB\\OUT.TXT", true},
          {"TRAILBL", " ", false}};
}
const std::string kRedirectedDoor = Door(33, "19200", "4800");

// A run of the other boards' table, its letters joined to the program's name
// (KVASDORN.COM/ST) or typed as a word of their own (KVASDORN.COM /ST).
using OtherBoardRun = testing_support::DosBoardRun;
std::vector<OtherBoardRun> OtherBoardRuns() { return testing_support::DosBoardRuns(); }

std::string OtherBoardCommand(const OtherBoardRun& other) {
  const std::string board = "\\" + other.name + "\\ZELK\\";
  if (other.run.letters.empty()) return Kvasdorn(board);
  if (other.joined) return "C:\\KVASDORN.COM/" + other.run.letters + " " + board;
  return Kvasdorn("/" + other.run.letters + " " + board);
}

using CheckRun = testing_support::DosCheckRun;
std::vector<CheckRun> CheckRuns() { return testing_support::DosCheckRuns(); }

struct Suite {
  std::string unavailable;
  std::string failure;
  bool read_only = false;
  std::unique_ptr<DosboxRun> run;
};

void Prepare(Suite& suite) {
  DosboxRun& run = *suite.run;
  for (const CompleteRun& complete : CompleteRuns()) {
    run.PutFile(complete.board + "/CHAIN.TXT", complete.door);
    run.MakeDirectory(complete.work);
    run.Add({complete.name, DosDirectory(complete.work), complete.before,
             Kvasdorn(complete.parameter), complete.after});
  }
  for (const ShownRun& shown : ShownRuns()) AddShown(run, shown, "");
  for (const ShownRun& shown : RedirectedRuns()) {
    AddShown(run, shown, " >C:\\" + shown.name + "\\OUT.TXT");
  }
  for (const NoInterpreterRun& none : NoInterpreterRuns()) {
    run.PutFile("C/" + none.name + "/ZELK/CHAIN.TXT", kNoInterpreterDoor);
    run.MakeDirectory("C/" + none.name + "/WORK");
    run.Add({none.name,
             "\\" + none.name + "\\WORK",
             {none.comspec_line},
             Kvasdorn("\\" + none.name + "\\ZELK\\"),
             {"SET COMSPEC=Z:\\COMMAND.COM"}});
  }
  for (const RedirectedCompleteRun& redirected : RedirectedCompleteRuns()) {
    const std::string home = "C/" + redirected.name;
    run.PutFile(home + "/ZELK/CHAIN.TXT", kRedirectedDoor);
    run.MakeDirectory(home + "/WORK");
    run.Add({redirected.name,
             DosDirectory(home + "/WORK"),
             {},
             Kvasdorn(DosDirectory(home) + "\\ZELK\\") + redirected.after_board,
             {}});
  }
  for (const OtherBoardRun& other : OtherBoardRuns()) {
    const std::string home = "C/" + other.name;
    run.PutFile(home + "/ZELK/CHAIN.TXT", testing_support::BoardFixture(other.run.board));
    run.MakeDirectory(home + "/WORK");
    run.Add({other.name, DosDirectory(home + "/WORK"), {}, OtherBoardCommand(other), {}});
  }
  for (const CheckRun& check : CheckRuns()) {
    const std::string home = "C/" + check.name;
    run.PutFile(home + "/ZELK/CHAIN.TXT", testing_support::BoardFixture(check.board));
    run.MakeDirectory(home + "/WORK");
    run.Add({check.name,
             DosDirectory(home + "/WORK"),
             {},
             "C:\\KVASDORN.COM" + testing_support::DosCheckTail(check),
             {}});
  }
  run.PutFile("C/READONLY/ZELK/CHAIN.TXT", kReadOnlyDoor);
  suite.read_only = run.MakeReadOnly("C/READONLY/ZELK/CHAIN.TXT");
  run.MakeDirectory("C/READONLY/WORK");
  run.Add({"READONLY", "\\READONLY\\WORK", {}, Kvasdorn("\\READONLY\\ZELK\\"), {}});
  // DOSBox reports DOS 0.0 when told: what function 30h gives on DOS 1.
  run.PutFile("C/DOS1/ZELK/CHAIN.TXT", Door(33));
  run.MakeDirectory("C/DOS1/WORK");
  run.Add({"DOS1", "\\DOS1\\WORK", {"VER SET 0 0"}, Kvasdorn("\\DOS1\\ZELK\\"), {"VER SET 5 0"}});
  run.Add({"TRAP", "\\TRAP", {}, "C:\\TRAP.COM C:\\TRAP\\VD.BIN", {}});
  // 80x50 through the VGA's 8x8 font, the cursor on the bottom row.
  run.Add(
      {"TALL", "\\TALL", {"C:\\TALL.COM 50"}, Kvasdorn(""), {"C:\\TALL.COM C:\\TALL\\TALL.DMP"}});
}

Suite& TheSuite() {
  static Suite suite;
  return suite;
}

bool Required() {
  const char* required = std::getenv("KVASDORN_REQUIRE_DOSBOX");
  return required && std::string_view(required) == "1";
}

class KvasdornDosboxTest : public testing::Test {
 public:
  // Every test suite here asks; DOSBox runs for the first only.
  static void SetUpTestSuite() {
    Suite& suite = TheSuite();
    if (suite.run || !suite.unavailable.empty()) return;
    suite.unavailable = WhyUnavailable();
    if (!suite.unavailable.empty()) return;
    suite.run = std::make_unique<DosboxRun>();
    Prepare(suite);
    suite.failure = suite.run->RunAll(kRunLimit);
  }

 protected:
  void SetUp() override {
    const Suite& suite = TheSuite();
    if (!suite.unavailable.empty()) {
      if (Required()) FAIL() << "KVASDORN_REQUIRE_DOSBOX=1, but " << suite.unavailable;
      GTEST_SKIP() << "DOSBox tests skipped: " << suite.unavailable;
    }
    ASSERT_EQ(suite.failure, "");
  }

  static const DosboxRun& Run() { return *TheSuite().run; }
  static std::optional<std::string> DosFile(std::string_view drive_path) {
    return ReadIfThere(Run().HostPath(drive_path));
  }
  static std::vector<std::string> DosDirectoryList(std::string_view drive_path) {
    return testing_support::ListDirectory(Run().HostPath(drive_path));
  }

  // The whole screen, offsets masked, every cell in the normal attribute.
  static void ExpectScreen(const CaseOutcome& outcome, std::string_view shown) {
    const ScreenDump expected = Teletype(MaskOffset(std::string(shown)));
    EXPECT_EQ(MaskOffsets(outcome.screen).rows, expected.rows);
    EXPECT_EQ(outcome.screen.cursor_row, expected.cursor_row);
    EXPECT_EQ(outcome.screen.cursor_column, expected.cursor_column);
    EXPECT_EQ(outcome.screen.attributes, expected.attributes);
  }
};

// Shown offsets must still be four upper-case hexadecimal digits.
void ExpectReportShape(const ScreenDump& screen) {
  int reports = 0;
  for (const std::string& row : screen.rows) {
    if (row.starts_with("Error detected at offset ")) {
      ++reports;
      EXPECT_NE(MaskOffset(row), row) << row;
    }
  }
  EXPECT_EQ(reports, 1);
}

class CompleteRunTest : public KvasdornDosboxTest,
                        public testing::WithParamInterface<CompleteRun> {};

TEST_P(CompleteRunTest, SameFilesAndStatusAsPosix) {
  const CompleteRun& complete = GetParam();
  const PosixOutcome posix = RunPosix(Board(complete.door));
  const CaseOutcome outcome = Run().Outcome(complete.name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(DosFile(complete.work + "/CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(DosFile(complete.board + "/CHAIN.TXT"), posix.door) << "replaced by COPY";
  EXPECT_EQ(DosDirectoryList(complete.board), std::vector<std::string>{"CHAIN.TXT"});
  ExpectScreen(outcome, kDosboxCopied);
}

INSTANTIATE_TEST_SUITE_P(Boards, CompleteRunTest, testing::ValuesIn(CompleteRuns()),
                         ::kvasdorn::testing_support::RowName());

// The program runs under first fit and leaves the caller's strategy as it found it.
TEST_F(KvasdornDosboxTest, AllocationStrategyIsTheCallersAgain) {
  for (const auto& [name, strategy] :
       {std::pair{"LASTFIT", '\x02'}, std::pair{"BESTFIT", '\x01'}}) {
    EXPECT_EQ(DosFile(std::string("C/") + name + "/SB.BIN"), std::string("\0\0", 2)) << name;
    EXPECT_EQ(DosFile(std::string("C/") + name + "/SA.BIN"), std::string({strategy, '\0'})) << name;
  }
}

TEST_F(KvasdornDosboxTest, TypicalBoardEndsWithSix) {
  EXPECT_EQ(Run().Outcome("TYPICAL").status, "6");
}

class ShownRunTest : public KvasdornDosboxTest, public testing::WithParamInterface<ShownRun> {};

TEST_P(ShownRunTest, ScreenShowsWhatPosixWrites) {
  const ShownRun& shown = GetParam();
  const PosixOutcome posix = RunPosix(shown.input);
  const CaseOutcome outcome = Run().Outcome(shown.name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  ExpectScreen(outcome, shown.echoed + posix.output + posix.error);
  if (posix.status == 99) ExpectReportShape(outcome.screen);
  EXPECT_EQ(DosFile("C/" + shown.name + "/WORK/CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(DosFile("C/" + shown.name + "/ZELK/CHAIN.TXT"), posix.door) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Messages, ShownRunTest, testing::ValuesIn(ShownRuns()),
                         ::kvasdorn::testing_support::RowName());

class RedirectedRunTest : public KvasdornDosboxTest,
                          public testing::WithParamInterface<ShownRun> {};

TEST_P(RedirectedRunTest, MessagesGoToTheFileReportsToTheScreen) {
  const ShownRun& shown = GetParam();
  const PosixOutcome posix = RunPosix(shown.input);
  const CaseOutcome outcome = Run().Outcome(shown.name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(DosFile("C/" + shown.name + "/OUT.TXT"), posix.output);
  ExpectScreen(outcome, posix.error);
  EXPECT_EQ(DosFile("C/" + shown.name + "/WORK/CHAIN.OUT"), posix.chain_out);
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, RedirectedRunTest, testing::ValuesIn(RedirectedRuns()),
                         ::kvasdorn::testing_support::RowName());

class RedirectedCompleteRunTest : public KvasdornDosboxTest,
                                  public testing::WithParamInterface<RedirectedCompleteRun> {};

TEST_P(RedirectedCompleteRunTest, BlankBeforeRedirectionChangesNothing) {
  const RedirectedCompleteRun& redirected = GetParam();
  const PosixOutcome posix = RunPosix(Board(kRedirectedDoor));
  const CaseOutcome outcome = Run().Outcome(redirected.name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(outcome.status, "5");
  EXPECT_EQ(DosFile("C/" + redirected.name + "/WORK/CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(DosFile("C/" + redirected.name + "/ZELK/CHAIN.TXT"), posix.door);
  if (redirected.to_file) {
    EXPECT_EQ(DosFile("C/" + redirected.name + "/OUT.TXT"), std::string(kDosboxCopied));
    ExpectScreen(outcome, "");
  } else {
    ExpectScreen(outcome, kDosboxCopied);
  }
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, RedirectedCompleteRunTest,
                         testing::ValuesIn(RedirectedCompleteRuns()),
                         ::kvasdorn::testing_support::RowName());

class CheckRunTest : public KvasdornDosboxTest, public testing::WithParamInterface<CheckRun> {};

TEST_P(CheckRunTest, ShowsWhatPosixReportsAndTouchesNothing) {
  const CheckRun& check = GetParam();
  const CaseOutcome outcome = Run().Outcome(check.name);
  EXPECT_EQ(outcome.status, "0");
  ExpectScreen(outcome, testing_support::DosCheckReport(check));
  EXPECT_EQ(DosFile("C/" + check.name + "/WORK/CHAIN.OUT"), std::nullopt);
  EXPECT_EQ(DosFile("C/" + check.name + "/ZELK/CHAIN.TXT"),
            testing_support::BoardFixture(check.board));
}

INSTANTIATE_TEST_SUITE_P(Boards, CheckRunTest, testing::ValuesIn(CheckRuns()),
                         ::kvasdorn::testing_support::RowName());

class OtherBoardTest : public KvasdornDosboxTest,
                       public testing::WithParamInterface<OtherBoardRun> {};

TEST_P(OtherBoardTest, GivesTheTablesOutcome) {
  const OtherBoardRun& other = GetParam();
  const testing_support::BoardRun& expected = other.run;
  const std::string door = testing_support::BoardFixture(expected.board);
  const std::string chain_out = testing_support::BoardFixture(expected.chain_out);
  const CaseOutcome outcome = Run().Outcome(other.name);
  EXPECT_EQ(outcome.status, std::to_string(expected.status));
  EXPECT_EQ(DosFile("C/" + other.name + "/WORK/CHAIN.OUT"), chain_out);
  EXPECT_EQ(DosFile("C/" + other.name + "/ZELK/CHAIN.TXT"), expected.replaced ? chain_out : door);
  ExpectScreen(outcome, expected.replaced ? kDosboxCopied : testing_support::kShortDoorMessages);
}

INSTANTIATE_TEST_SUITE_P(Boards, OtherBoardTest, testing::ValuesIn(OtherBoardRuns()),
                         ::kvasdorn::testing_support::RowName());

class NoInterpreterTest : public KvasdornDosboxTest,
                          public testing::WithParamInterface<NoInterpreterRun> {};

TEST_P(NoInterpreterTest, DoorFileStaysAndStatusFollowsLastLine) {
  const std::string& name = GetParam().name;
  PosixInput input = Board(kNoInterpreterDoor);
  input.comspec = GetParam().posix_comspec.has_value();
  input.comspec_path = GetParam().posix_comspec;
  const PosixOutcome posix = RunPosix(input);
  const CaseOutcome outcome = Run().Outcome(name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(outcome.status, "2");
  EXPECT_EQ(DosFile("C/" + name + "/WORK/CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(DosFile("C/" + name + "/ZELK/CHAIN.TXT"), kNoInterpreterDoor);
  ExpectScreen(outcome, posix.output + posix.error);
}

INSTANTIATE_TEST_SUITE_P(Comspec, NoInterpreterTest, testing::ValuesIn(NoInterpreterRuns()),
                         ::kvasdorn::testing_support::RowName());

// DOSBox keeps no read-only attribute (after ATTRIB +R its COPY still replaces the
// file): the host's refusal to write the file is what it passes on to COPY.
TEST_F(KvasdornDosboxTest, ReadOnlyDoorFileIsNotReplaced) {
  if (!TheSuite().read_only) GTEST_SKIP() << "this process cannot make a file read-only";
  const PosixOutcome posix = RunPosix(Board(kReadOnlyDoor));
  const CaseOutcome outcome = Run().Outcome("READONLY");
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(DosFile("C/READONLY/WORK/CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(DosFile("C/READONLY/ZELK/CHAIN.TXT"), kReadOnlyDoor);
  ExpectScreen(outcome, "Copy failure : \\READONLY\\ZELK\\CHAIN.TXT.\r\n   0 File(s) copied.\r\n");
}

// DOS 1 has no exit status: the program ends with INT 20h, which the shell sees as 0.
TEST_F(KvasdornDosboxTest, DosOlderThanTwoIsRefused) {
  const CaseOutcome outcome = Run().Outcome("DOS1");
  EXPECT_EQ(outcome.status, "0");
  ExpectScreen(outcome, FatalReport("QV: DOS 2.0 required", "XXXX"));
  ExpectReportShape(outcome.screen);
  EXPECT_EQ(DosDirectoryList("C/DOS1/WORK"), std::vector<std::string>{});
  EXPECT_EQ(DosFile("C/DOS1/ZELK/CHAIN.TXT"), Door(33));
}

TEST_F(KvasdornDosboxTest, DivideErrorIsReportedAndItsTrapUndone) {
  const CaseOutcome outcome = Run().Outcome("TRAP");
  EXPECT_EQ(outcome.status, "99");
  ExpectScreen(outcome, FatalReport("Divide error", "XXXX"));
  ExpectReportShape(outcome.screen);
  const std::optional<std::string> installed = DosFile("C/TRAP/VD.BIN");
  ASSERT_TRUE(installed);
  EXPECT_NE(*installed, outcome.vectors_before) << "the tool's own traps were in place";
  EXPECT_EQ(outcome.vectors_after, outcome.vectors_before);
}

// The usage message at the cursor on the bottom row of 50: the whole screen scrolls up
// one row, so the mark on its second row is now on the first.
TEST_F(KvasdornDosboxTest, FiftyRowScreenScrollsWhole) {
  constexpr int kTallRows = 50;
  const PosixOutcome posix = RunPosix(NoParameter());
  const CaseOutcome outcome = Run().Outcome("TALL");
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  const std::optional<std::string> dump = DosFile("C/TALL/TALL.DMP");
  ASSERT_TRUE(dump);
  const ScreenDump shown = ParseScreenDump(*dump, kTallRows);
  std::string drawn = "U";
  for (int row = 0; row < kTallRows - 2; ++row) drawn += "\r\n";
  const ScreenDump expected = Teletype(drawn + posix.output, kTallRows);
  EXPECT_EQ(shown.rows, expected.rows);
  EXPECT_EQ(shown.cursor_row, kTallRows - 1);
  EXPECT_EQ(shown.cursor_column, 0);
}

std::vector<std::string> AllCaseNames() {
  std::vector<std::string> names;
  for (const CompleteRun& complete : CompleteRuns()) names.push_back(complete.name);
  for (const ShownRun& shown : ShownRuns()) names.push_back(shown.name);
  for (const ShownRun& shown : RedirectedRuns()) names.push_back(shown.name);
  for (const NoInterpreterRun& none : NoInterpreterRuns()) names.push_back(none.name);
  for (const RedirectedCompleteRun& redirected : RedirectedCompleteRuns()) {
    names.push_back(redirected.name);
  }
  for (const OtherBoardRun& other : OtherBoardRuns()) names.push_back(other.name);
  for (const char* name : {"READONLY", "DOS1", "TRAP", "TALL"}) names.push_back(name);
  return names;
}

class VectorsTest : public KvasdornDosboxTest, public testing::WithParamInterface<std::string> {};

TEST_P(VectorsTest, TrapVectorsAreTheCallersAgain) {
  const CaseOutcome outcome = Run().Outcome(GetParam());
  ASSERT_EQ(outcome.vectors_before.size(), 8u);
  EXPECT_EQ(outcome.vectors_after, outcome.vectors_before);
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, VectorsTest, testing::ValuesIn(AllCaseNames()),
                         [](const testing::TestParamInfo<std::string>& row) { return row.param; });

}  // namespace
}  // namespace kvasdorn::dosbox
