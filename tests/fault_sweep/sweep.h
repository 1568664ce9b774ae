// One sweep of a scenario, whatever runs the board: the clean run first, then one run for
// every way each of its calls can fail, each held to the rules of invariants.h. Every
// finding is a test failure of the caller's test.
#pragma once

#include <cstddef>
#include <string>

#include "fault_sweep/fault_plan.h"
#include "fault_sweep/scenarios.h"

namespace kvasdorn::sweep {

// The simulated PC's RunBoard, or the real host's.
using BoardRunner = BoardRun (*)(const Scenario& scenario, const FaultPlan* plan);

struct SweepTally {
  std::size_t calls = 0;  // of the clean run
  std::size_t faulted_runs = 0;
  std::size_t fatal_runs = 0;  // faulted runs that ended with 99
  std::size_t findings = 0;
};

SweepTally SweepScenario(const Scenario& scenario, BoardRunner run_board);

// "33 calls, 480 faulted runs (250 ended with 99), 0 findings"
std::string Describe(const SweepTally& tally);

}  // namespace kvasdorn::sweep
