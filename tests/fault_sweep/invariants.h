// What must hold after every faulted run of the sweep. Each broken rule comes back as
// one line that says what was found.
#pragma once

#include <string>
#include <vector>

#include "fault_sweep/fault_plan.h"
#include "fault_sweep/scenarios.h"

namespace kvasdorn::sweep {

// The run without a fault, which the faulted runs are measured against.
std::vector<std::string> CheckCleanRun(const Scenario& scenario, const BoardRun& clean);

std::vector<std::string> CheckFaultedRun(const Scenario& scenario, const BoardRun& clean,
                                         const FaultPlan& plan, const BoardRun& run);

}  // namespace kvasdorn::sweep
