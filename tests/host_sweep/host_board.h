// The sweep's boards on the real POSIX host: each run in a fresh temporary directory, with
// the program's standard output and error in files and its interpreter the built
// kvasdorn-command, and everything a later check looks at taken down from the real files.
#pragma once

#include "fault_sweep/fault_plan.h"
#include "fault_sweep/scenarios.h"

namespace kvasdorn::sweep {

// Runs the program on the board over the POSIX host, with `plan` injected by the
// wrapper when there is one.
BoardRun RunBoardOnHost(const Scenario& scenario, const FaultPlan* plan);

}  // namespace kvasdorn::sweep
