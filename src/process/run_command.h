// Runs one command text through the command interpreter that COMSPEC names.
#pragma once

#include <optional>
#include <string_view>

#include "process/process_state.h"
#include "process/request_location.h"

namespace kvasdorn {

// Waits until the interpreter has ended. ReturnCode becomes 0 when it could be
// started, DOS's error for the failed start otherwise. Without a text the tail is empty.
void RunCommand(ProcessState& process, std::optional<std::string_view> text, RequestLocation where);

}  // namespace kvasdorn
