// The fault sweep: every DOS call of a whole run is made to fail, in every way it can,
// once and from then on, and each faulted run is held to what the program promises a
// sysop: one exact report and 99, or the documented outcome of a failure it goes past;
// the door file kept or correctly replaced; nothing left open or written elsewhere.
#include <gtest/gtest.h>

#include <iostream>

#include "fault_sweep/fault_plan.h"
#include "fault_sweep/scenarios.h"
#include "fault_sweep/sweep.h"
#include "support/row_name.h"

namespace kvasdorn::sweep {
namespace {

class FaultSweepBoard : public testing::TestWithParam<Scenario> {};

TEST_P(FaultSweepBoard, EveryFailingCallKeepsThePromise) {
  const Scenario& scenario = GetParam();
  const SweepTally tally = SweepScenario(scenario, RunBoard);
  std::cout << "[ SWEEP    ] " << scenario.name << ": " << Describe(tally) << "\n";
  RecordProperty("dos_calls", static_cast<int>(tally.calls));
  RecordProperty("faulted_runs", static_cast<int>(tally.faulted_runs));
  RecordProperty("fatal_runs", static_cast<int>(tally.fatal_runs));
}

// A fault one call past the clean run's last is never met: the sweep's count of calls
// is the whole run.
TEST_P(FaultSweepBoard, NoCallLiesBeyondTheCleanRun) {
  const Scenario& scenario = GetParam();
  const BoardRun clean = RunBoard(scenario, nullptr);
  const FaultPlan beyond{.call = static_cast<int>(clean.calls.size()) + 1,
                         .service = sim::Service::Terminate,
                         .error = dos::kGeneralFailure,
                         .persistent = true};
  const BoardRun run = RunBoard(scenario, &beyond);
  EXPECT_FALSE(run.fault_reached);
  EXPECT_EQ(run.calls.size(), clean.calls.size());
  EXPECT_EQ(run.status, clean.status);
}

INSTANTIATE_TEST_SUITE_P(FaultSweep, FaultSweepBoard, testing::ValuesIn(SweepScenarios()),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::sweep
