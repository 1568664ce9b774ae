// Two nodes started from one working directory at the same moment, each on its own board:
// they would share CHAIN.OUT. The one that comes second is refused the file and stops
// with its report before it has emptied anything, so neither board's door file ever
// receives the other's caller, an empty file or a mixture of both.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e/host_failures_support.h"

namespace kvasdorn::e2e::host_failures {
namespace {

constexpr int kRounds = 30;
// Long enough that the two runs overlap when they are started together.
constexpr int kDoorLines = 3000;
constexpr std::size_t kLineWidth = 70;
constexpr int kStatusForA = 6;  // 2400
constexpr int kStatusForB = 2;  // 38400
constexpr std::string_view kLoserReport = "\r\n\nQV: File status 97 on C:CHAIN.OUT\r\n";

struct NodeBoard {
  std::string directory;  // below the test directory
  std::vector<std::string> lines;
  int status;
};

// Board B's lines begin with another letter, so that a line of one board is never
// mistaken for the other's.
std::vector<std::string> LinesOfB() {
  std::vector<std::string> lines = DoorLines(kDoorLines, kLineWidth, "38400");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (i != kSpeedLineIndex) lines[i][0] = 'B';
  }
  return lines;
}

class SharedWorkingDirectoryTest : public BoardTest {
 protected:
  SharedWorkingDirectoryTest() {
    time_limit_seconds_ = 60;
    MakeDirectory(dir_ / "ZELKB");
  }

  RunOptions OptionsFor(const NodeBoard& board) const {
    RunOptions run = KvasdornOptions();
    run.argv = {KVASDORN_BINARY, Board(board.directory)};
    return run;
  }

  std::string DoorOf(const NodeBoard& board) const {
    return dir_ / (board.directory + "/CHAIN.TXT");
  }
};

// Whether `result` is a complete run on `board` or the loser's fatal stop; the door file
// is then the corrected one or left as it was.
void ExpectCompleteOrRefused(const RunResult& result, const NodeBoard& board,
                             const std::string& door, bool& lost) {
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  lost = result.exit_status == 99;
  if (lost) {
    EXPECT_TRUE(result.standard_error.starts_with(kLoserReport)) << result.standard_error;
    EXPECT_EQ(result.standard_output, "") << "the loser ran a COPY";
    EXPECT_EQ(door, AsDosText(board.lines)) << "the loser's door file changed";
  } else {
    EXPECT_EQ(result.exit_status, board.status);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.standard_output, kCopied);
    EXPECT_EQ(door, AsChainOut(Corrected(board.lines))) << "not its own corrected door file";
  }
}

TEST_F(SharedWorkingDirectoryTest, DoorFilesAreNeverTheOtherBoardsEmptyOrMixed) {
  const NodeBoard a{"ZELK", DoorLines(kDoorLines, kLineWidth, "2400"), kStatusForA};
  const NodeBoard b{"ZELKB", LinesOfB(), kStatusForB};
  int both_done = 0;
  int one_refused = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile(DoorOf(a), AsDosText(a.lines));
    WriteFile(DoorOf(b), AsDosText(b.lines));
    RunResult result_a;
    RunResult result_b;
    std::thread run_a([&] { result_a = RunBinary(OptionsFor(a)); });
    std::thread run_b([&] { result_b = RunBinary(OptionsFor(b)); });
    run_a.join();
    run_b.join();

    bool a_lost = false;
    bool b_lost = false;
    ExpectCompleteOrRefused(result_a, a, ReadFile(DoorOf(a)), a_lost);
    ExpectCompleteOrRefused(result_b, b, ReadFile(DoorOf(b)), b_lost);
    EXPECT_FALSE(a_lost && b_lost) << "both launches were refused";
    both_done += !a_lost && !b_lost;
    one_refused += a_lost != b_lost;
  }
  std::printf("[ shared   ] %d rounds: %d with both complete, %d with one refused\n", kRounds,
              both_done, one_refused);
  RecordProperty("both_done", both_done);
  RecordProperty("one_refused", one_refused);
}

}  // namespace
}  // namespace kvasdorn::e2e::host_failures
