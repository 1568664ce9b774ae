// The host this build runs on; CMake links exactly one implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dos/dos.h"

namespace kvasdorn::dos {

// What runs on the host once it stands: the program's main procedure, or a test's.
using HostedProgram = void (*)(Dos& host);

// How the program forms its parameter from a command tail, as the logic gives it: writes
// the parameter's text into `text`, cut at its end, and returns the whole text's length.
// The hosts with a shell read a query (--help, --version) in it before the program
// starts; DOS hands a query to the program as a parameter like any other.
using FormParameterText = std::size_t (*)(std::span<const std::uint8_t> command_tail,
                                          std::span<char> text);

// Builds the host from what the process was started with and runs `program` on it. The
// host lives in this call's frame, so that no build needs a heap for it. Without
// `parameter_text`, no query is answered.
int RunOnHost(int argc, char** argv, HostedProgram program,
              FormParameterText parameter_text = nullptr);

}  // namespace kvasdorn::dos
