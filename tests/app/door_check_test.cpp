// The door file's check on the simulated PC: the letters it names for every board of
// tests/fixtures/boards (and that a run with them gives the table's outcome), its whole
// report for door files of telling shapes, the letters typed with it, the ways of asking
// for it, and that it writes nothing and starts nothing.
#include "app/door_check.h"

#include <gtest/gtest.h>

#include "support/board_fixtures.h"
#include "support/board_pc.h"
#include "support/door_text.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using testing_support::AsDosText;
using testing_support::BoardAdvice;
using testing_support::BoardFixture;
using testing_support::BoardRun;
using testing_support::DoorLines;

// The board's PC, with what a check shows and leaves.
class CheckPc : public testing_support::BoardPc {
 public:
  std::string Output() { return Pc().Output(dos::kStandardOutput); }
  // The report's line that begins with `label`, without its CR LF.
  std::string Line(std::string_view label) {
    // The CR LF put in front makes the first line look like the others, so a label is found at the
    // start of a line and not in the middle of one.
    const std::string output = "\r\n" + Output();
    const std::size_t at = output.find("\r\n" + std::string(label));
    if (at == std::string::npos) return "<none>";
    // `at` stands on the CR LF before the line: the 2 skips it, and the length runs up to the next
    // CR LF.
    return output.substr(at + 2, output.find("\r\n", at + 2) - at - 2);
  }
  // Nothing written, nothing started, nothing left open.
  void ExpectUntouched(const std::string& door) {
    // The whole text is compared, so a door file rewritten with other line ends or a changed last
    // byte would show as well.
    EXPECT_EQ(Door(), door);
    EXPECT_EQ(ChainOut(), "<none>");
    EXPECT_TRUE(Pc().Execs().empty());
    EXPECT_EQ(Pc().Output(dos::kStandardError), "");
    EXPECT_EQ(Pc().Disk().OpenHandles(), 0u);
    EXPECT_EQ(Pc().LiveMemoryBlocks(), 0u);
  }
};

// The line a check should end with, spelled from the table's letters in the table's own order. A
// board that needs none has its own wording, with no command to type.
std::string UseLine(const BoardAdvice& advice) {
  if (advice.letters.empty()) return "use: no letters needed";
  return "use: KVASDORN /" + advice.letters + " \\ZELK\\";
}

class BoardCheckTest : public testing::TestWithParam<BoardAdvice> {};

// Two PCs share one fixture. The first checks the board and must name the table's letters; the
// second runs with those letters and must reach the status and door file that the table records.
// So the advice is held against a real run and not just against its own wording.
TEST_P(BoardCheckTest, NamesTheLettersThatGiveTheTablesOutcome) {
  const BoardAdvice& advice = GetParam();
  const std::string door = BoardFixture(advice.board);
  CheckPc check;
  EXPECT_EQ(check.Run(" --check \\ZELK\\", door), 0);
  const std::string use = check.Line("use: ");
  if (advice.served) {
    // A served board's line is compared whole. For the others just the beginning is fixed, since
    // the reason after the colon depends on the door file.
    EXPECT_EQ(use, UseLine(advice));
  } else {
    EXPECT_TRUE(use.starts_with("use: no letters serve: ")) << use;
  }
  check.ExpectUntouched(door);
  // A board that no letters serve has nothing to run with, so its row ends here.
  if (!advice.served) return;

  const BoardRun expected = testing_support::RunOfTable(advice.board, advice.letters);
  // A fresh PC, so that nothing the check printed or did is mixed into the run.
  CheckPc run;
  // Without letters the tail must have no slash either: it is then the blank and the board alone.
  EXPECT_EQ(run.Run((advice.letters.empty() ? "" : "/" + advice.letters) + " \\ZELK\\", door),
            expected.status);
  // This looks at the table, not at the run: a letter row that leaves the door file as it was
  // would not be a board served.
  EXPECT_TRUE(expected.replaced);
  EXPECT_EQ(run.Door(), BoardFixture(expected.chain_out));
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardCheckTest, testing::ValuesIn(testing_support::BoardAdvices()),
                         testing_support::RowName());

// The whole report, line by line.
struct ReportCase {
  // `tail` is what is typed after the program's name, `door` the door file byte for byte, and
  // `report` all that standard output must hold.
  const char* name;
  std::string tail;
  std::string door;
  std::string report;
};

// Each line gets its CR LF, the last one too. The result is compared with the whole output, so a
// line missing, added or out of order fails the row.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

class CheckReportTest : public testing::TestWithParam<ReportCase> {};

// The status is 0 for each shape, even for door files that no letters serve: the check reports and
// does not judge by its exit status.
TEST_P(CheckReportTest, TellsTheShapeAndWhatARunDoes) {
  CheckPc check;
  EXPECT_EQ(check.Run(GetParam().tail, GetParam().door), 0);
  EXPECT_EQ(check.Output(), GetParam().report);
  check.ExpectUntouched(GetParam().door);
}

std::string MixedEnds() {
  std::string door;
  for (int line = 1; line <= 33; ++line) {
    const std::string end = line == 3 || line == 5 || line == 7 || line == 8 || line == 9 ? "\n"
                            : line == 4                                                   ? "\r"
                                                                                          : "\r\n";
    door += (line == 20 ? std::string("2400") : "L" + std::to_string(line)) + end;
  }
  return door + "2400";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CheckReportTest,
    testing::Values(
        ReportCase{
            "UnixZelkWithoutLetters", " --check \\ZELK\\", BoardFixture("zelk37_lf.txt"),
            Lines({"door file: \\ZELK\\CHAIN.TXT", "lines: 37", "line ends: LF; CR LF on line 20",
                   "last line: ends with its line end", "line 20: \"38400\", written as \"9600\"",
                   "line 37, the last: \"0\", status 9", "with S: status 2",
                   "a run: reads 2 lines, too few: status 0, the door file kept",
                   "use: KVASDORN /SL \\ZELK\\"})},
        ReportCase{
            "UnixZelkWithOtherLetters", " --check /ST \\ZELK\\", BoardFixture("zelk37_lf.txt"),
            Lines({"door file: \\ZELK\\CHAIN.TXT", "lines: 37", "line ends: LF; CR LF on line 20",
                   "last line: ends with its line end", "line 20: \"38400\", written as \"9600\"",
                   "line 37, the last: \"0\", status 9", "with S: status 2",
                   "a run with /ST: reads 2 lines, too few: status 0, the door file kept",
                   "use: KVASDORN /SL \\ZELK\\ (not the letters given)"})},
        ReportCase{"LocalLogonWithItsLetters", " /?kst \\ZELK\\", BoardFixture("local_zero30.txt"),
                   Lines({"door file: \\ZELK\\CHAIN.TXT", "lines: 30", "line ends: CR LF",
                          "last line: ends with its line end", "line 20: \"0\", written as \"KB\"",
                          "line 30, the last: \"8N1\", status 9", "with S: status 9",
                          "a run with /STK: reads 30 lines: status 9, the door file replaced",
                          "use: KVASDORN /STK \\ZELK\\ (the letters given)"})},
        ReportCase{
            "ZelksOwnNeedsNone", " --check \\ZELK\\", AsDosText(DoorLines(33, "2400", "2400")),
            Lines({"door file: \\ZELK\\CHAIN.TXT", "lines: 33", "line ends: CR LF",
                   "last line: ends with its line end", "line 20: \"2400\", written unchanged",
                   "line 33, the last: \"2400\", status 6", "with S: status 6",
                   "a run: reads 33 lines: status 6, the door file replaced",
                   "use: no letters needed"})},
        ReportCase{"MixedEndsAndAnOpenEnd", " --check \\ZELK\\", MixedEnds(),
                   Lines({"door file: \\ZELK\\CHAIN.TXT", "lines: 34",
                          "line ends: CR LF; LF on lines 3, 5, 7 and 2 more; lone CR on line 4",
                          "last line: no line end after it", "line 20: \"2400\", written unchanged",
                          "line 34, the last: \"2400\", status 6", "with S: status 6",
                          "a run: reads 29 lines, too few: status 0, the door file kept",
                          "use: KVASDORN /L \\ZELK\\"})},
        ReportCase{"EmptyDoorFile", " --check \\ZELK\\", "",
                   Lines({"door file: \\ZELK\\CHAIN.TXT", "lines: 0", "line ends: none",
                          "a run: reads 0 lines, too few: status 0, the door file kept",
                          "use: no letters serve: too few lines, even for T"})},
        ReportCase{"ShortOfLineTwenty", " --check \\ZELK\\", "A\r\nB",
                   Lines({"door file: \\ZELK\\CHAIN.TXT", "lines: 2", "line ends: CR LF",
                          "last line: no line end after it", "line 20: none",
                          "line 2, the last: \"B\", status 9",
                          "a run: reads 2 lines, too few: status 0, the door file kept",
                          "use: no letters serve: too few lines, even for T"})}),
    testing_support::RowName());

// How the check is asked for, and tails that only look like it.
struct RequestCase {
  const char* name;
  std::string tail;
  // When this is false the tail must come back whole and no letter may be set, because an ordinary
  // run then reads the same tail.
  bool check;
  std::string letters;  // those the tail sets, in alphabetical order
  std::string rest;     // the tail left for the parameter
};

// Asks for each letter from A to Z in turn, so the result is alphabetical whatever order the tail
// had: "sTk" comes out as "KST".
std::string SetLetters(const OptionLetters& options) {
  std::string letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (OptionSet(options, letter)) letters += letter;
  }
  return letters;
}

class CheckRequestTest : public testing::TestWithParam<RequestCase> {};

TEST_P(CheckRequestTest, TakesOnlyTheRequest) {
  const std::string& tail = GetParam().tail;
  // A view of the row's own text, which lives as long as the test. TakeCheckRequest takes the view
  // by reference and moves it past the request, so it must be a variable of its own.
  std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(tail.data()),
                                     tail.size());
  OptionLetters options;
  EXPECT_EQ(TakeCheckRequest(rest, options), GetParam().check);
  EXPECT_EQ(SetLetters(options), GetParam().letters);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), GetParam().rest);
}

// Letters joined to /? are taken with it, in either case; those after --check stay in the tail, as
// " /ST \ZELK\" shows. The word must match in lower case and end where it ends, so --checked and
// --CHECK are no request. A /? that follows other letters is none either.
INSTANTIATE_TEST_SUITE_P(
    Tails, CheckRequestTest,
    testing::Values(
        RequestCase{"CheckWord", " --check \\ZELK\\\r", true, "", " \\ZELK\\\r"},
        RequestCase{"CheckWordAlone", " --check\r", true, "", "\r"},
        RequestCase{"CheckWordThenLetters", " --check /ST \\ZELK\\\r", true, "", " /ST \\ZELK\\\r"},
        RequestCase{"LongerWord", " --checked \\ZELK\\\r", false, "", " --checked \\ZELK\\\r"},
        RequestCase{"CheckWordInCapitals", " --CHECK \\ZELK\\\r", false, "", " --CHECK \\ZELK\\\r"},
        RequestCase{"Question", " /? \\ZELK\\\r", true, "", " \\ZELK\\\r"},
        RequestCase{"QuestionJoinedToTheName", "/?\\ZELK\\\r", true, "", "\\ZELK\\\r"},
        RequestCase{"QuestionWithLetters", " /?sTk \\ZELK\\\r", true, "KST", " \\ZELK\\\r"},
        RequestCase{"LettersBeforeTheQuestion", " /ST/? \\ZELK\\\r", false, "",
                    " /ST/? \\ZELK\\\r"},
        RequestCase{"Board", " \\ZELK\\\r", false, "", " \\ZELK\\\r"}),
    testing_support::RowName());

// The request is taken out of the tail first, which leaves no parameter here, so the answer is the
// usage message with status 0, although a door file exists.
TEST(DoorCheckTest, WithoutABoardGivesTheUsageMessage) {
  CheckPc check;
  EXPECT_EQ(check.Run(" /?", "A\r\n"), 0);
  EXPECT_EQ(check.Output(), "Invalid Paramater, systax is:  KVASDORN \\ZELK\\ \r\n");
}

// Both PCs get their tails directly, with no door file planted. A check must then fail just as a
// run does: the same status 99 and the same text on standard error.
TEST(DoorCheckTest, AMissingDoorFileEndsAsARunDoes) {
  CheckPc check;
  check.Pc().SetCommandTail(" --check \\NONE\\");
  CheckPc run;
  run.Pc().SetCommandTail(" \\NONE\\");
  EXPECT_EQ(check.Pc().RunProgram(), 99);
  EXPECT_EQ(run.Pc().RunProgram(), 99);
  EXPECT_EQ(check.Pc().Output(dos::kStandardError), run.Pc().Output(dos::kStandardError));
  // Two empty outputs would be equal as well, so the comparison above proves nothing unless one of
  // them has text.
  EXPECT_NE(check.Pc().Output(dos::kStandardError), "");
  // The failure comes before the report's first line, so no half report is left on standard
  // output.
  EXPECT_EQ(check.Output(), "");
}

}  // namespace
}  // namespace kvasdorn
