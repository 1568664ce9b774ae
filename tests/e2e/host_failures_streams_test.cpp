// Standard output or standard error that nobody can write to: a closed pipe, /dev/full,
// or no descriptor at all. Messages that cannot be written are lost; the run is not.
#include <ostream>
#include <tuple>

#include "e2e/host_failures_support.h"

namespace kvasdorn::e2e::host_failures {
namespace {

struct DeadStream {
  const char* name;
  Stream stream;
};

const DeadStream kClosedPipe{"ClosedPipe", Stream::ClosedPipe()};
const DeadStream kDevFull{"DevFull", Stream::DevFull()};
const DeadStream kNotOpen{"NotOpen", Stream::Closed()};

enum class Scenario { Usage, ShortDoorFile, TypicalRun, MissingBoard, ProtectedChainOut };

const char* NameOf(Scenario scenario) {
  switch (scenario) {
    case Scenario::Usage:
      return "Usage";
    case Scenario::ShortDoorFile:
      return "ShortDoorFile";
    case Scenario::TypicalRun:
      return "TypicalRun";
    case Scenario::MissingBoard:
      return "MissingBoard";
    case Scenario::ProtectedChainOut:
      return "ProtectedChainOut";
  }
  return "";
}

// An existing CHAIN.OUT that the program must not overwrite ("9I").
constexpr std::string_view kProtectedChainOut = "X\x1A protected";

// Names for the test listing instead of the rows' bytes.
void PrintTo(const DeadStream& stream, std::ostream* out) { *out << stream.name; }
void PrintTo(Scenario scenario, std::ostream* out) { *out << NameOf(scenario); }

using StreamCase = std::tuple<DeadStream, Scenario>;

std::string CaseName(const testing::TestParamInfo<StreamCase>& row) {
  return std::string(std::get<0>(row.param).name) + "_" + NameOf(std::get<1>(row.param));
}

// Sets up one scenario, runs it with the given streams and checks the files and the exit
// status; the streams' own bytes are for the tests to check.
class DeadStreamTest : public BoardTest, public testing::WithParamInterface<StreamCase> {
 protected:
  RunResult RunScenario(const Stream& output, const Stream& error) {
    const Scenario scenario = std::get<1>(GetParam());
    lines_ = DoorLines(scenario == Scenario::ShortDoorFile ? 30 : 33);
    door_ = AsDosText(lines_);
    WriteFile(DoorFile(), door_);
    if (scenario == Scenario::ProtectedChainOut) WriteFile(ChainOut(), kProtectedChainOut);
    RunOptions run = KvasdornOptions();
    if (scenario == Scenario::Usage) run.argv.pop_back();
    if (scenario == Scenario::MissingBoard) run.argv.back() = DosName(dir_ / "NOWHERE") + "\\";
    run.standard_output = output;
    run.standard_error = error;
    RunResult result = RunBinary(run);
    EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
    ExpectOutcome(scenario, result);
    return result;
  }

  void ExpectOutcome(Scenario scenario, const RunResult& result) {
    const std::string corrected = AsChainOut(Corrected(lines_));
    switch (scenario) {
      case Scenario::Usage:
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(ListDirectory(Node()).empty());
        EXPECT_EQ(ReadFile(DoorFile()), door_);
        break;
      case Scenario::ShortDoorFile:
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(ReadFile(ChainOut()), corrected);
        EXPECT_EQ(ReadFile(DoorFile()), door_);
        break;
      case Scenario::TypicalRun:
        EXPECT_EQ(result.exit_status, 6);
        EXPECT_EQ(ReadFile(ChainOut()), corrected);
        EXPECT_EQ(ReadFile(DoorFile()), corrected) << "installed all the same";
        EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
        break;
      case Scenario::MissingBoard:
        EXPECT_EQ(result.exit_status, 99);
        EXPECT_TRUE(ListDirectory(Node()).empty());
        break;
      case Scenario::ProtectedChainOut:
        EXPECT_EQ(result.exit_status, 99);
        EXPECT_EQ(ReadFile(ChainOut()), kProtectedChainOut);
        EXPECT_EQ(ReadFile(DoorFile()), door_) << "the report must not land in an open file";
        break;
    }
  }

  std::vector<std::string> lines_;
  std::string door_;
};

using DeadOutputTest = DeadStreamTest;

TEST_P(DeadOutputTest, MessagesAreLostAndTheRunGoesOn) {
  const RunResult result = RunScenario(std::get<0>(GetParam()).stream, Stream::Capture());
  EXPECT_EQ(result.standard_error, "");
}

INSTANTIATE_TEST_SUITE_P(Streams, DeadOutputTest,
                         testing::Combine(testing::Values(kClosedPipe, kDevFull, kNotOpen),
                                          testing::Values(Scenario::Usage, Scenario::ShortDoorFile,
                                                          Scenario::TypicalRun)),
                         CaseName);

using DeadErrorTest = DeadStreamTest;

TEST_P(DeadErrorTest, FatalEndStillGivesItsStatus) {
  const RunResult result = RunScenario(Stream::Capture(), std::get<0>(GetParam()).stream);
  const Scenario scenario = std::get<1>(GetParam());
  EXPECT_EQ(result.standard_output, scenario == Scenario::TypicalRun ? kCopied : "");
}

INSTANTIATE_TEST_SUITE_P(Streams, DeadErrorTest,
                         testing::Combine(testing::Values(kClosedPipe, kDevFull, kNotOpen),
                                          testing::Values(Scenario::MissingBoard,
                                                          Scenario::ProtectedChainOut,
                                                          Scenario::TypicalRun)),
                         CaseName);

}  // namespace
}  // namespace kvasdorn::e2e::host_failures
