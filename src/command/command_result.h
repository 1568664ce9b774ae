// What one command of kvasdorn-command leaves: the lines for standard output and for
// standard error, and the exit status.
#pragma once

#include <string>

namespace kvasdorn::command {

inline constexpr int kCommandSucceeded = 0;
inline constexpr int kCommandFailed = 1;

struct CommandResult {
  std::string output;        // whole lines, each ended by the line end
  std::string error_output;  // the failure's line again, for a log that keeps only errors
  int exit_status = kCommandSucceeded;
};

}  // namespace kvasdorn::command
