// What one command of kvasdorn-command leaves: the lines for standard output and the
// exit status.
#pragma once

#include <string>

namespace kvasdorn::command {

inline constexpr int kCommandSucceeded = 0;
inline constexpr int kCommandFailed = 1;

struct CommandResult {
  std::string output;  // whole lines, each ended by the line end
  int exit_status = kCommandSucceeded;
};

}  // namespace kvasdorn::command
