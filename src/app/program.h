// The whole program, from start-up to the end of the process.
#pragma once

#include "process/process_state.h"

namespace kvasdorn {

// Never returns: every way through ends the process through the host's Terminate.
[[noreturn]] void RunProgram(ProcessState& process);

}  // namespace kvasdorn
