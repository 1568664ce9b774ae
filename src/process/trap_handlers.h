// The divide-error and overflow traps: the system's handlers saved at start-up, the
// program's own put in their place, and the system's put back whenever something else
// than the program runs (a child, or nothing once the process ends).
#pragma once

namespace kvasdorn {

struct ProcessState;

// Keeps the system's handlers; they stay kept until the end.
void SaveTraps(ProcessState& process);
// Puts the program's own handlers in the vectors.
void InstallTraps(ProcessState& process);
// Puts the saved handlers back, if they were saved.
void PutBackTraps(ProcessState& process);

}  // namespace kvasdorn
