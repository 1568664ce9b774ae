// Preparing the process before the main procedure runs.
#pragma once

#include "app/program_parameter.h"
#include "process/process_state.h"

namespace kvasdorn {

// Saves and installs the trap handlers, checks the DOS version, frees the memory the
// interpreter will need, takes the console's memory and forms the parameter, which the
// host reads for a shell's query first.
ProgramParameter StartUp(ProcessState& process);

}  // namespace kvasdorn
