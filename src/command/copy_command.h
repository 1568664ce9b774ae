// COPY SOURCE [DESTINATION]: one file, byte for byte, put in place atomically.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command/command_result.h"

namespace kvasdorn::command {

// `words` are the words after COPY: names and switches. DOS names are relative to the
// host directory `working_directory`.
CommandResult CopyCommand(std::span<const std::string> words, std::string_view working_directory);

}  // namespace kvasdorn::command
