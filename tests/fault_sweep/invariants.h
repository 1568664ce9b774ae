// What must hold after every faulted run of the sweep. Each broken rule comes back as
// one line that says what was found.
#pragma once

#include <string>
#include <vector>

#include "fault_sweep/fault_plan.h"
#include "fault_sweep/scenarios.h"

namespace kvasdorn::sweep {

std::vector<std::string> CheckFaultedRun(const Scenario& scenario, const BoardRun& clean,
                                         const FaultPlan& plan, const BoardRun& run);

// The bytes the program asked DOS to write to `handle`, whatever DOS did with them.
std::string BytesAsked(const BoardRun& run, dos::Handle handle);

}  // namespace kvasdorn::sweep
