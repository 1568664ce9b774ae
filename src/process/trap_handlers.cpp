// Saving, installing and putting back the two trap handlers.
#include "process/trap_handlers.h"

#include "process/process_state.h"

namespace kvasdorn {

void SaveTraps(ProcessState& process) {
  process.saved_traps.divide_error = process.dos.GetInterruptVector(dos::kDivideErrorVector);
  process.saved_traps.overflow = process.dos.GetInterruptVector(dos::kOverflowVector);
  process.saved_traps.saved = true;
}

void InstallTraps(ProcessState& process) {
  // Nothing on the program's paths ever enters them.
  process.dos.SetInterruptVector(dos::kDivideErrorVector,
                                 process.dos.TrapHandler(dos::kDivideErrorVector));
  process.dos.SetInterruptVector(dos::kOverflowVector,
                                 process.dos.TrapHandler(dos::kOverflowVector));
  process.saved_traps.installed = true;
}

void PutBackTraps(ProcessState& process) {
  if (!process.saved_traps.saved) return;
  process.dos.SetInterruptVector(dos::kDivideErrorVector, process.saved_traps.divide_error);
  process.dos.SetInterruptVector(dos::kOverflowVector, process.saved_traps.overflow);
  process.saved_traps.installed = false;
}

}  // namespace kvasdorn
