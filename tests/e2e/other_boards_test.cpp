// The door files of other boards through the built binaries, with the option letters
// typed as a shell user types them: the runs of tests/fixtures/boards/expected.txt, and
// the door file's check on each board, whose letters then give the table's outcome.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/e2e_support.h"
#include "support/board_fixtures.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using testing_support::BoardAdvice;
using testing_support::BoardFixture;
using testing_support::BoardRun;

// The letters as an argument of their own (`kvasdorn /ST '\SRV\ZELK\'`), or as the first
// word of the one argument that also holds the board directory.
struct LetteredRun {
  std::string name;
  BoardRun run;
  bool own_argument = true;
};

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

// The report's "use:" line, without its line end.
std::string UseLine(const std::string& report) {
  const std::size_t at = report.find("\r\nuse: ");
  if (at == std::string::npos) return "<none>";
  return report.substr(at + 2, report.find("\r\n", at + 2) - at - 2);
}

class BoardCheckTest : public BoardTest, public testing::WithParamInterface<BoardAdvice> {};

TEST_P(BoardCheckTest, NamesLettersThatGiveTheTablesOutcome) {
  const BoardAdvice& advice = GetParam();
  const std::string door = BoardFixture(advice.board);
  WriteFile(DoorFile(), door);
  const RunResult check = Kvasdorn({"--check", Board()});
  ASSERT_TRUE(check.exited);
  EXPECT_EQ(check.exit_status, 0);
  EXPECT_EQ(check.standard_error, "");
  EXPECT_TRUE(check.standard_output.starts_with("door file: " + Board() + "CHAIN.TXT\r\n"));
  const std::string use = UseLine(check.standard_output);
  EXPECT_EQ(ReadFile(DoorFile()), door);
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_TRUE(ListDirectory(Node()).empty());
  if (!advice.served) {
    EXPECT_TRUE(use.starts_with("use: no letters serve: ")) << use;
    return;
  }
  const std::vector<std::string> letters =
      advice.letters.empty() ? std::vector<std::string>{} : std::vector{"/" + advice.letters};
  EXPECT_EQ(use, advice.letters.empty()
                     ? "use: no letters needed"
                     : "use: kvasdorn /" + advice.letters + " '" + Board() + "'");

  // The letters as the line gives them, typed as their own argument.
  const BoardRun expected = testing_support::RunOfTable(advice.board, advice.letters);
  std::vector<std::string> arguments = letters;
  arguments.push_back(Board());
  const RunResult run = Kvasdorn(arguments);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, expected.status);
  EXPECT_TRUE(expected.replaced);
  EXPECT_EQ(ReadFile(DoorFile()), BoardFixture(expected.chain_out));

  // Asked again with those letters typed, the check says they are the ones.
  if (advice.letters.empty()) return;
  WriteFile(DoorFile(), door);
  const RunResult again = Kvasdorn({"--check", "/" + advice.letters, Board()});
  EXPECT_EQ(UseLine(again.standard_output), use + " (the letters given)");
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardCheckTest, testing::ValuesIn(testing_support::BoardAdvices()),
                         ::kvasdorn::testing_support::RowName());

// The line shown is one a shell takes as it stands: a quote in the board directory's name
// must not end the quoting early.
TEST_F(BoardTest, CheckLineSurvivesAQuoteInTheBoardDirectory) {
  const auto advices = testing_support::BoardAdvices();
  const auto lettered = std::find_if(advices.begin(), advices.end(), [](const BoardAdvice& a) {
    return a.served && !a.letters.empty();
  });
  ASSERT_NE(lettered, advices.end());
  MakeDirectory(dir_ / "O'ZELK");
  WriteFile(dir_ / "O'ZELK/CHAIN.TXT", BoardFixture(lettered->board));
  const RunResult check = Kvasdorn({"--check", Board("O'ZELK")});
  ASSERT_TRUE(check.exited);
  const std::string prefix = "use: kvasdorn ";
  const std::string use = UseLine(check.standard_output);
  ASSERT_TRUE(use.starts_with(prefix)) << use;

  RunOptions words;
  words.argv = {"/bin/sh", "-c", "printf '%s\\n' " + use.substr(prefix.size())};
  const RunResult typed = RunBinary(words);
  ASSERT_TRUE(typed.exited);
  EXPECT_EQ(typed.standard_output, "/" + lettered->letters + "\n" + Board("O'ZELK") + "\n");
}

TEST_F(BoardTest, CheckOfAMissingDoorFileEndsAsARunDoes) {
  const RunResult check = Kvasdorn({"--check", Board("NONE")});
  const RunResult run = Kvasdorn({Board("NONE")});
  ASSERT_TRUE(check.exited && run.exited);
  EXPECT_EQ(check.exit_status, 99);
  EXPECT_EQ(check.standard_error, run.standard_error);
  EXPECT_EQ(check.standard_output, run.standard_output);
}

}  // namespace
}  // namespace kvasdorn::e2e
