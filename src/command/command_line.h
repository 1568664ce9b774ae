// kvasdorn-command's own command line, and the one command line it carries out.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command/command_result.h"

namespace kvasdorn::command {

// The answer to "--help" or "--version" given as the only argument; nothing for any
// other arguments.
std::optional<std::string> AnswerToQuery(std::span<const std::string_view> arguments);

// The text after "/C" (either case), its arguments joined by single blanks; nothing
// when the first argument is not "/C".
std::optional<std::string> CommandLineFromArguments(std::span<const std::string_view> arguments);

// Splits `line` into words and carries out its command; DOS names are relative to the
// host directory `working_directory`. An empty line does nothing.
CommandResult RunCommandLine(std::string_view line, std::string_view working_directory);

}  // namespace kvasdorn::command
