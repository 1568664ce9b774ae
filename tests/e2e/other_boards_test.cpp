// The door files of other boards through the built binaries, with the option letters
// typed as a shell user types them: the runs of tests/fixtures/boards/expected.txt.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/board_fixtures.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using testing_support::BoardFixture;
using testing_support::BoardRun;

// The letters as an argument of their own (`kvasdorn /ST '\SRV\ZELK\'`), or as the first
// word of the one argument that also holds the board directory.
struct LetteredRun {
  std::string name;
  BoardRun run;
  bool own_argument = true;
};

void PrintTo(const LetteredRun& row, std::ostream* out) { *out << row.name; }

std::vector<LetteredRun> LetteredRuns() {
  std::vector<LetteredRun> runs;
  for (const BoardRun& run : testing_support::BoardRuns()) {
    if (run.letters.empty()) {
      runs.push_back({run.name, run, true});
      continue;
    }
    runs.push_back({run.name + "_OwnArgument", run, true});
    runs.push_back({run.name + "_InBoardArgument", run, false});
  }
  return runs;
}

class OtherBoardTest : public BoardTest, public testing::WithParamInterface<LetteredRun> {};

TEST_P(OtherBoardTest, GivesTheTablesOutcome) {
  const BoardRun& expected = GetParam().run;
  const std::string door = BoardFixture(expected.board);
  WriteFile(DoorFile(), door);
  std::vector<std::string> arguments = {Board()};
  if (!expected.letters.empty() && GetParam().own_argument) {
    arguments.insert(arguments.begin(), "/" + expected.letters);
  } else if (!expected.letters.empty()) {
    arguments = {"/" + expected.letters + " " + Board()};
  }
  const RunResult result = Kvasdorn(arguments);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, expected.status);
  const std::string chain_out = BoardFixture(expected.chain_out);
  EXPECT_EQ(ReadFile(ChainOut()), chain_out);
  EXPECT_EQ(ReadFile(DoorFile()), expected.replaced ? chain_out : door);
  EXPECT_EQ(result.standard_output,
            expected.replaced ? kCopied : testing_support::kShortDoorMessages);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

INSTANTIATE_TEST_SUITE_P(Boards, OtherBoardTest, testing::ValuesIn(LetteredRuns()),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::e2e
