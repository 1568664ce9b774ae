// What a run leaves behind on the simulated PC: handles still open, memory not given
// back, files touched that are not the program's to touch.
#pragma once

#include "fault_sweep/expectation.h"
#include "fault_sweep/run_calls.h"

namespace kvasdorn::sweep {

void CheckHandles(const Expectation& expected, const FailedCalls& failed, const BoardRun& run,
                  Findings& found);
void CheckMemory(const Expectation& expected, const BoardRun& run, Findings& found);
void CheckDisk(const BoardRun& run, Findings& found);

}  // namespace kvasdorn::sweep
