// The host this build runs on; CMake links exactly one implementation.
#pragma once

#include "dos/dos.h"

namespace kvasdorn::dos {

// What runs on the host once it stands: the program's main procedure, or a test's.
using HostedProgram = void (*)(Dos& host);

// Builds the host from what the process was started with and runs `program` on it. The
// host lives in this call's frame, so that no build needs a heap for it.
int RunOnHost(int argc, char** argv, HostedProgram program);

}  // namespace kvasdorn::dos
