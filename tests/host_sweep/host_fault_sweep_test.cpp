// The fault sweep over the real POSIX host: the wrapper fails each call of a clean run
// in turn, and each faulted run on real files is held to the same rules as on the
// simulated PC, the COPY done by the built interpreter.
#include <gtest/gtest.h>

#include <iostream>

#include "fault_sweep/scenarios.h"
#include "fault_sweep/sweep.h"
#include "host_sweep/host_board.h"
#include "support/row_name.h"

namespace kvasdorn::sweep {
namespace {

class HostFaultSweepBoard : public testing::TestWithParam<Scenario> {};

TEST_P(HostFaultSweepBoard, EveryFailingCallKeepsThePromise) {
  const Scenario& scenario = GetParam();
  const SweepTally tally = SweepScenario(scenario, RunBoardOnHost);
  std::cout << "[ SWEEP    ] " << scenario.name << " on the POSIX host: " << Describe(tally)
            << "\n";
}

INSTANTIATE_TEST_SUITE_P(HostFaultSweep, HostFaultSweepBoard, testing::ValuesIn(SweepScenarios()),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::sweep
