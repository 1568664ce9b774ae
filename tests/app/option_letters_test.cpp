// The door files of other boards on the simulated PC, with the option letters that fit
// them and those that do not: the runs of tests/fixtures/boards/expected.txt, and what
// each letter does on its own.
#include <gtest/gtest.h>

#include "support/board_fixtures.h"
#include "support/board_pc.h"
#include "support/door_text.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using testing_support::AsChainOut;
using testing_support::AsDosText;
using testing_support::BoardFixture;
using testing_support::BoardPc;
using testing_support::BoardRun;
using testing_support::DoorLines;
using testing_support::kShortDoorMessages;
using testing_support::WithSpeed;

// A board and the letters, typed in one of the two ways the option group is taken.
struct LetteredRun {
  // Becomes the test's name through RowName, so it has to be unique within the table; the suffixes
  // added below keep the two runs of one board apart.
  std::string name;
  // The table row as read, kept whole so that the test can take the door, the expected files and
  // the status from it.
  BoardRun run;
  // The command tail with its leading blank or slash, since that first character decides how the
  // option group is taken.
  std::string tail;
};

// Turns the board table into test parameters. A row with letters yields two runs that must end
// alike, one for each place where the group may stand; a row without letters yields one.
std::vector<LetteredRun> LetteredRuns() {
  std::vector<LetteredRun> runs;
  for (const BoardRun& run : testing_support::BoardRuns()) {
    // Without letters there is no group to place, and a bare "/" would be a different test, so the
    // row runs once under its plain name.
    if (run.letters.empty()) {
      runs.push_back({run.name, run, " \\ZELK\\"});
      continue;
    }
    // The slash comes first in the tail, as when it is typed right against the program name.
    // Letters "ST" would give the tail "/ST \ZELK\".
    runs.push_back({run.name + "_Joined", run, "/" + run.letters + " \\ZELK\\"});
    // The leading blank makes the group a word of its own, which goes through the stricter rule:
    // the word must be letters only and end at a blank or at the tail's end.
    runs.push_back({run.name + "_OwnWord", run, " /" + run.letters + " \\ZELK\\"});
  }
  return runs;
}

class OtherBoardTest : public testing::TestWithParam<LetteredRun> {};

// Runs one board's door file through the whole program and compares everything the run leaves
// behind. The replaced flag ties the checks together: it selects the door's final contents, the
// number of programs started and whether messages are shown.
TEST_P(OtherBoardTest, GivesTheTablesOutcome) {
  const BoardRun& expected = GetParam().run;
  // Kept beside the run because the unreplaced case is checked against these same bytes
  // afterwards.
  const std::string door = BoardFixture(expected.board);
  BoardPc board;
  EXPECT_EQ(board.Run(GetParam().tail, door), expected.status);
  EXPECT_EQ(board.ChainOut(), BoardFixture(expected.chain_out));
  // A replaced door must equal the expected chain file byte for byte; otherwise the door must be
  // just as it was before the run.
  EXPECT_EQ(board.Door(), expected.replaced ? BoardFixture(expected.chain_out) : door);
  // One program is started when the door is replaced, and none when it is left alone.
  EXPECT_EQ(board.Pc().Execs().size(), expected.replaced ? 1u : 0u);
  EXPECT_EQ(board.Pc().Output(dos::kStandardOutput),
            expected.replaced ? "" : std::string(kShortDoorMessages));
  EXPECT_EQ(board.Pc().Output(dos::kStandardError), "");
  // A handle or memory block still held here would mean that one of the two ways of ending skipped
  // its clean-up.
  EXPECT_EQ(board.Pc().Disk().OpenHandles(), 0u);
  EXPECT_EQ(board.Pc().LiveMemoryBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, OtherBoardTest, testing::ValuesIn(LetteredRuns()),
                         ::kvasdorn::testing_support::RowName());

// Each letter on a door file of this board's own making, against the run without it.
struct LetterCase {
  const char* name;
  // Passed on unchanged, so a row that starts with "/" has its group joined to the program name
  // and one that starts with a blank does not.
  std::string tail;
  std::string door;
  // The exit status tells which line the speed was taken from, so most rows give the two lines
  // different speeds.
  int status;
  // Checked in rows that leave the door alone too: the chain file is expected with its changes
  // even when the status is 0.
  std::string chain_out;
  // Selects what the door must hold after the run: the bytes of chain_out if true, its own input
  // if false.
  bool replaced;
};

// Builds the input side of a row. The same three arguments go to Fixed or Kept, so input and
// expected output start from the same lines and differ only in the change under test.
std::string Door(int lines, const std::string& speed, const std::string& last) {
  return AsDosText(DoorLines(lines, speed, last));
}
// The expected chain file where the speed is rewritten to 9600, as the rows want for 38400, 14400,
// "1200 BPS", "0" and "00".
std::string Fixed(int lines, const std::string& speed, const std::string& last) {
  return AsChainOut(WithSpeed(DoorLines(lines, speed, last), "9600"));
}
// The expected chain file where the speed stays as it was, as the rows want for 4800, 2400 and
// "KB".
std::string Kept(int lines, const std::string& speed, const std::string& last) {
  return AsChainOut(DoorLines(lines, speed, last));
}

class OptionLetterTest : public testing::TestWithParam<LetterCase> {};

// Checks only what a letter can alter: status, chain file, door and the absence of an error
// report. Handles, memory and messages are covered by the board runs above.
TEST_P(OptionLetterTest, DoesWhatItsLetterSays) {
  const LetterCase& row = GetParam();
  BoardPc board;
  EXPECT_EQ(board.Run(row.tail, row.door), row.status);
  EXPECT_EQ(board.ChainOut(), row.chain_out);
  EXPECT_EQ(board.Door(), row.replaced ? row.chain_out : row.door);
  EXPECT_EQ(board.Pc().Output(dos::kStandardError), "");
}

// The first two rows show the method: the same door with 38400 and 1200 ends in 7 without a
// letter, from the last line, and in 2 with /S, from line twenty. "1200 BPS" still gives 7 because
// three characters decide, while 14400 gives 9. /T lets 30 lines through but not 29. /K turns "0"
// into "KB" but leaves "00" to become 9600. In the /L row LF, CR LF and CR each end a line, and
// all come out as LF.
INSTANTIATE_TEST_SUITE_P(
    Letters, OptionLetterTest,
    testing::Values(
        LetterCase{"NoLetterTakesTheLastLine", " \\ZELK\\", Door(33, "38400", "1200"), 7,
                   Fixed(33, "38400", "1200"), true},
        LetterCase{"SpeedFromLineTwenty", "/S \\ZELK\\", Door(33, "38400", "1200"), 2,
                   Fixed(33, "38400", "1200"), true},
        LetterCase{"SpeedLetterInLowerCase", "/s \\ZELK\\", Door(33, "38400", "1200"), 2,
                   Fixed(33, "38400", "1200"), true},
        LetterCase{"SpeedFromAcceptedLineTwenty", "/S \\ZELK\\", Door(33, "4800", "1200"), 5,
                   Kept(33, "4800", "1200"), true},
        LetterCase{"SpeedFromLocalLineTwenty", "/S \\ZELK\\", Door(33, "KB", "1200"), 9,
                   Kept(33, "KB", "1200"), true},
        LetterCase{"SpeedFromLineTwentyOfOtherSpeed", "/S \\ZELK\\", Door(33, "14400", "2400"), 9,
                   Fixed(33, "14400", "2400"), true},
        LetterCase{"SpeedFromLineTwentyTakesThreeCharacters", "/S \\ZELK\\",
                   Door(33, "1200 BPS", "2400"), 7, Fixed(33, "1200 BPS", "2400"), true},
        LetterCase{"SpeedLetterLeavesShortFileShort", "/S \\ZELK\\", Door(30, "38400", "8N1"), 0,
                   Fixed(30, "38400", "8N1"), false},
        LetterCase{"ThirtyLinesSuffice", "/T \\ZELK\\", Door(30, "38400", "19200"), 1,
                   Fixed(30, "38400", "19200"), true},
        LetterCase{"ThirtyLinesLetterKeepsTwentyNineShort", "/T \\ZELK\\",
                   Door(29, "38400", "19200"), 0, Fixed(29, "38400", "19200"), false},
        LetterCase{"ThirtyLinesLetterChangesNothingForLongerFiles", "/T \\ZELK\\",
                   Door(40, "38400", "300"), 8, Fixed(40, "38400", "300"), true},
        LetterCase{"LineFeedLetterAlone", "/L \\ZELK\\",
                   "A\nB\r\nC\rD\n" + std::string("x\n").append(28, 'y').append("\n") +
                       std::string(40, 'z') + "\n",
                   0, "A\nB\nC\nD\nx\n" + std::string(28, 'y') + "\n" + std::string(40, 'z') + "\n",
                   false},
        LetterCase{"ZeroWithoutLocalLogonLetter", " \\ZELK\\", Door(33, "0", "1200"), 7,
                   Fixed(33, "0", "1200"), true},
        LetterCase{"LocalLogonLetter", "/K \\ZELK\\", Door(33, "0", "1200"), 7,
                   AsChainOut(WithSpeed(DoorLines(33, "0", "1200"), "KB")), true},
        LetterCase{"LocalLogonLetterWithSpeedFromLineTwenty", " /sk \\ZELK\\",
                   Door(33, "0", "1200"), 9,
                   AsChainOut(WithSpeed(DoorLines(33, "0", "1200"), "KB")), true},
        LetterCase{"LocalLogonLetterLeavesOtherZeros", "/K \\ZELK\\", Door(33, "00", "1200"), 7,
                   Fixed(33, "00", "1200"), true},
        LetterCase{"LocalLogonLetterLeavesSpeeds", "/K \\ZELK\\", Door(33, "2400", "1200"), 7,
                   Kept(33, "2400", "1200"), true},
        LetterCase{"OtherLettersChangeNothing", "/ABX \\ZELK\\", Door(33, "38400", "1200"), 7,
                   Fixed(33, "38400", "1200"), true},
        LetterCase{"OtherLettersAsOwnWordChangeNothing", " /QZ \\ZELK\\", Door(30, "38400", "8N1"),
                   0, Fixed(30, "38400", "8N1"), false}),
    testing_support::RowName());

}  // namespace
}  // namespace kvasdorn
