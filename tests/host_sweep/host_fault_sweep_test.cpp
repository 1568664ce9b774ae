// The fault sweep over the real POSIX host: the wrapper fails each call of a clean run
// in turn, and each faulted run on real files is held to the same rules as on the
// simulated PC, the COPY done by the built interpreter.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "fault_sweep/fault_plan.h"
#include "fault_sweep/invariants.h"
#include "fault_sweep/scenarios.h"
#include "host_sweep/host_board.h"

namespace kvasdorn::sweep {
namespace {

class HostFaultSweepBoard : public testing::TestWithParam<Scenario> {};

TEST_P(HostFaultSweepBoard, EveryFailingCallKeepsThePromise) {
  const Scenario& scenario = GetParam();
  const BoardRun clean = RunBoardOnHost(scenario, nullptr);
  const std::vector<std::string> clean_findings = CheckCleanRun(scenario, clean);
  ASSERT_TRUE(clean_findings.empty()) << "the clean run: " << clean_findings.front();

  const std::vector<FaultPlan> plans = WaysToFail(clean.calls);
  std::set<int> swept_calls;
  std::size_t findings = 0;
  for (const FaultPlan& plan : plans) {
    swept_calls.insert(plan.call);
    const BoardRun run = RunBoardOnHost(scenario, &plan);
    for (const std::string& finding : CheckFaultedRun(scenario, clean, plan, run)) {
      ++findings;
      ADD_FAILURE() << scenario.name << ", " << plan.Describe() << ": " << finding;
    }
  }
  EXPECT_EQ(swept_calls.size(), clean.calls.size()) << "some call was never made to fail";
  std::cout << "[ SWEEP    ] " << scenario.name << " on the POSIX host: " << clean.calls.size()
            << " calls, " << plans.size() << " faulted runs, " << findings << " findings\n";
}

INSTANTIATE_TEST_SUITE_P(HostFaultSweep, HostFaultSweepBoard, testing::ValuesIn(SweepScenarios()),
                         [](const testing::TestParamInfo<Scenario>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace kvasdorn::sweep
