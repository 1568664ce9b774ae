// The host this build runs on; CMake links exactly one implementation.
#pragma once

#include <memory>

#include "dos/dos.h"

namespace kvasdorn::dos {

std::unique_ptr<Dos> MakeHost(int argc, char** argv);

}  // namespace kvasdorn::dos
