// The shared DOS cases checked on the suite's system: files, exit statuses and screens
// against what the POSIX program does with the same inputs, and the trap vectors after
// every way the program ends. Linked into each DOS suite beside its runner.
#include "support/dos/dos_cases.h"

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/door_text.h"
#include "support/row_name.h"

namespace kvasdorn::testing_support {
namespace {

// The POSIX program's output with kvasdorn-command's line as the system's COPY writes it.
std::string WithCopy(std::string posix_output, std::string_view board, bool to_file) {
  const std::size_t at = posix_output.find(e2e::kCopied);
  if (at != std::string::npos) {
    posix_output.replace(at, e2e::kCopied.size(), TheDosRunner().Copied(board, to_file));
  }
  return posix_output;
}

class CompleteRunTest : public DosCaseTest, public testing::WithParamInterface<CompleteRun> {};

TEST_P(CompleteRunTest, SameFilesAndStatusAsPosix) {
  const CompleteRun& run = GetParam();
  const PosixOutcome posix = RunPosix(run.posix);
  EXPECT_EQ(Main().Outcome(run.name).status, std::to_string(posix.status));
  EXPECT_EQ(Main().File(run.work + "\\CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(Main().File(run.board + "\\CHAIN.TXT"), posix.door) << "replaced by COPY";
  EXPECT_EQ(Main().Listing(run.board), std::vector<std::string>{"CHAIN.TXT"});
  if (run.redirect.empty()) {
    Main().ExpectScreen(run.name, WithCopy(posix.output, run.parameter, false) + posix.error);
  } else {
    EXPECT_EQ(Main().File("C:\\" + run.name + "\\OUT.TXT"),
              WithCopy(posix.output, run.parameter, true));
    Main().ExpectScreen(run.name, posix.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, CompleteRunTest, testing::ValuesIn(CompleteRuns()), RowName());

class ShownRunTest : public DosCaseTest, public testing::WithParamInterface<ShownRun> {};

TEST_P(ShownRunTest, ScreenShowsWhatPosixWrites) {
  const ShownRun& shown = GetParam();
  const PosixOutcome posix = RunPosix(shown.input);
  const DosOutcome outcome = Main().Outcome(shown.name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  Main().ExpectScreen(shown.name, shown.echoed + posix.output + posix.error);
  if (posix.status == 99) ExpectReportShape(outcome.screen);
  EXPECT_EQ(Main().File("C:\\" + shown.name + "\\WORK\\CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(Main().File("C:\\" + shown.name + "\\ZELK\\CHAIN.TXT"), posix.door) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Messages, ShownRunTest, testing::ValuesIn(ShownRuns()), RowName());

class RedirectedRunTest : public DosCaseTest, public testing::WithParamInterface<ShownRun> {};

TEST_P(RedirectedRunTest, MessagesGoToTheFileReportsToTheScreen) {
  const ShownRun& shown = GetParam();
  const PosixOutcome posix = RunPosix(shown.input);
  EXPECT_EQ(Main().Outcome(shown.name).status, std::to_string(posix.status));
  EXPECT_EQ(Main().File("C:\\" + shown.name + "\\OUT.TXT"), posix.output);
  Main().ExpectScreen(shown.name, posix.error);
  EXPECT_EQ(Main().File("C:\\" + shown.name + "\\WORK\\CHAIN.OUT"), posix.chain_out);
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, RedirectedRunTest, testing::ValuesIn(RedirectedRuns()),
                         RowName());

class NoInterpreterTest : public DosCaseTest,
                          public testing::WithParamInterface<NoInterpreterRun> {};

TEST_P(NoInterpreterTest, DoorFileStaysAndStatusFollowsLastLine) {
  const std::string& name = GetParam().name;
  PosixInput input = Board(NoInterpreterDoor());
  input.comspec = GetParam().posix_comspec.has_value();
  input.comspec_path = GetParam().posix_comspec;
  const PosixOutcome posix = RunPosix(input);
  const DosOutcome outcome = Main().Outcome(name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(outcome.status, "2");
  EXPECT_EQ(Main().File("C:\\" + name + "\\WORK\\CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(Main().File("C:\\" + name + "\\ZELK\\CHAIN.TXT"), NoInterpreterDoor());
  Main().ExpectScreen(name, posix.output + posix.error);
}

INSTANTIATE_TEST_SUITE_P(Comspec, NoInterpreterTest, testing::ValuesIn(NoInterpreterRuns()),
                         RowName());

class OtherBoardTest : public DosCaseTest, public testing::WithParamInterface<OtherBoardRun> {};

TEST_P(OtherBoardTest, GivesTheTablesOutcome) {
  const OtherBoardRun& other = GetParam();
  const BoardRun& expected = other.run;
  const std::string door = BoardFixture(expected.board);
  const std::string chain_out = BoardFixture(expected.chain_out);
  const std::string home = "C:\\" + other.name;
  EXPECT_EQ(Boards().Outcome(other.name).status, std::to_string(expected.status));
  EXPECT_EQ(Boards().File(home + "\\WORK\\CHAIN.OUT"), chain_out);
  EXPECT_EQ(Boards().File(home + "\\ZELK\\CHAIN.TXT"), expected.replaced ? chain_out : door);
  Boards().ExpectScreen(other.name, expected.replaced
                                        ? TheDosRunner().Copied(OtherBoardDirectory(other), false)
                                        : std::string(kShortDoorMessages));
}

INSTANTIATE_TEST_SUITE_P(Boards, OtherBoardTest, testing::ValuesIn(DosBoardRuns()), RowName());

class CheckRunTest : public DosCaseTest, public testing::WithParamInterface<CheckRun> {};

TEST_P(CheckRunTest, ShowsWhatPosixReportsAndTouchesNothing) {
  const CheckRun& check = GetParam();
  EXPECT_EQ(Boards().Outcome(check.name).status, "0");
  Boards().ExpectScreen(check.name, DosCheckReport(check));
  EXPECT_EQ(Boards().File("C:\\" + check.name + "\\WORK\\CHAIN.OUT"), std::nullopt);
  EXPECT_EQ(Boards().File("C:\\" + check.name + "\\ZELK\\CHAIN.TXT"), BoardFixture(check.board));
}

INSTANTIATE_TEST_SUITE_P(Boards, CheckRunTest, testing::ValuesIn(DosCheckRuns()), RowName());

TEST_F(DosCaseTest, DivideErrorIsReportedAndItsTrapUndone) {
  const DosOutcome outcome = Main().Outcome("TRAP");
  EXPECT_EQ(outcome.status, "99");
  Main().ExpectScreen("TRAP", FatalReport("Divide error", "XXXX"));
  ExpectReportShape(outcome.screen);
  const std::optional<std::string> installed = Main().File("C:\\TRAP\\VD.BIN");
  ASSERT_TRUE(installed);
  EXPECT_NE(*installed, outcome.vectors_before) << "the tool's own traps were in place";
  EXPECT_EQ(outcome.vectors_after, outcome.vectors_before);
}

class VectorsTest : public DosCaseTest, public testing::WithParamInterface<std::string> {};

TEST_P(VectorsTest, TrapVectorsAreTheCallersAgain) {
  const DosOutcome outcome = Main().Outcome(GetParam());
  ASSERT_EQ(outcome.vectors_before.size(), 8u);
  EXPECT_EQ(outcome.vectors_after, outcome.vectors_before);
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, VectorsTest, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string>& row) { return row.param; });

}  // namespace
}  // namespace kvasdorn::testing_support
