// The door file's check: what a run would make of the door file, told without a run.
// Shows its shape (lines, line ends, line 20, the last line) and the option letters that
// serve it, chosen as the table of other boards in the manuals chooses them. The door
// file is opened and read as a run reads it, so one that cannot be read ends the process
// as a run's would; nothing is written and no program started.
#pragma once

#include <cstdint>
#include <span>

#include "app/option_letters.h"
#include "app/program_parameter.h"
#include "process/process_state.h"

namespace kvasdorn {

// Takes a request for the check off the front of `tail`: the word "--check", or "/?"
// with any option letters straight after it (KVASDORN /?ST \ZELK\), the way a DOS user
// asks a program a question. Those letters go into `options`. False, with the tail left
// as it was, for any other tail.
bool TakeCheckRequest(std::span<const std::uint8_t>& tail, OptionLetters& options);

// Reads the door file that `parameter` names, shows what it holds, what a run with the
// option letters given would do and which letters serve it, and stops with status 0.
[[noreturn]] void CheckDoorFile(ProcessState& process, const ProgramParameter& parameter);

}  // namespace kvasdorn
