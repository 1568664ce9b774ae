// Console messages: one text shown as one line, on the screen or on standard output.
#pragma once

#include <string_view>

#include "process/process_state.h"
#include "process/request_location.h"

namespace kvasdorn {

// Takes the console state's memory block at start-up.
void TakeConsoleMemory(ProcessState& process, RequestLocation where);
// Gives it back; part of the stop.
void GiveBackConsoleMemory(ProcessState& process);

void ShowText(ProcessState& process, std::string_view text, bool line_end, RequestLocation where);

}  // namespace kvasdorn
