// The sweep's loop, shared by the simulated PC and the real host.
#include "fault_sweep/sweep.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "fault_sweep/invariants.h"

namespace kvasdorn::sweep {

SweepTally SweepScenario(const Scenario& scenario, BoardRunner run_board) {
  SweepTally tally;
  const BoardRun clean = run_board(scenario, nullptr);
  const std::vector<std::string> clean_findings = CheckCleanRun(scenario, clean);
  if (!clean_findings.empty()) {
    ADD_FAILURE() << "the clean run: " << clean_findings.front();
    tally.findings = clean_findings.size();
    return tally;
  }
  tally.calls = clean.calls.size();

  const std::vector<FaultPlan> plans = WaysToFail(clean.calls);
  std::set<int> swept_calls;
  for (const FaultPlan& plan : plans) {
    swept_calls.insert(plan.call);
    const BoardRun run = run_board(scenario, &plan);
    ++tally.faulted_runs;
    if (run.status == kFatalStatus) ++tally.fatal_runs;
    for (const std::string& finding : CheckFaultedRun(scenario, clean, plan, run)) {
      ++tally.findings;
      ADD_FAILURE() << scenario.name << ", " << plan.Describe() << ": " << finding;
    }
  }
  EXPECT_EQ(swept_calls.size(), clean.calls.size()) << "some call was never made to fail";
  return tally;
}

std::string Describe(const SweepTally& tally) {
  return std::to_string(tally.calls) + " calls, " + std::to_string(tally.faulted_runs) +
         " faulted runs (" + std::to_string(tally.fatal_runs) + " ended with 99), " +
         std::to_string(tally.findings) + " findings";
}

}  // namespace kvasdorn::sweep
