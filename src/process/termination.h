// The two ways the process ends: the orderly stop and the fatal stop with its report.
#pragma once

#include <string_view>

#include "process/file_registry.h"
#include "process/process_state.h"
#include "process/request_location.h"

namespace kvasdorn {

inline constexpr std::uint16_t kFatalReturnCode = 99;

// Gives back the console, closes every registered file still open (newest first, with
// FinalClose), puts the trap handlers back and ends with ReturnCode's low 8 bits.
[[noreturn]] void StopProgram(ProcessState& process, RequestLocation where);

// Writes the fatal report to standard error and stops with 99. A '#' in `message`
// stands for the subject's short name.
[[noreturn]] void AbortProgram(ProcessState& process, std::string_view message,
                               const RegisteredFile* subject, RequestLocation where);

}  // namespace kvasdorn
