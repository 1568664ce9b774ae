// The rewriting pass: the door file copied into CHAIN.OUT with its speed line fixed.
#pragma once

#include "app/door_files.h"
#include "app/program_parameter.h"
#include "process/process_state.h"

namespace kvasdorn {

// Returns once the whole door file is copied, with the last line read still in
// door_in's record. A door file of fewer than 31 lines (30 with the option T) ends the
// process instead.
void RewriteDoorFile(ProcessState& process, const ProgramParameter& parameter, DoorFiles& files);

// Line 20 as it goes to CHAIN.OUT: unchanged when it holds an accepted speed.
void FixSpeedLine(LineRecord& record);

}  // namespace kvasdorn
