// Putting CHAIN.OUT in place of the door file and choosing the exit status.
#pragma once

#include <cstdint>

#include "app/door_files.h"
#include "process/process_state.h"

namespace kvasdorn {

// "COPY CHAIN.OUT " and the longest door file name that the name field holds.
inline constexpr std::size_t kCopyCommandWidth = 15 + kInputFileNameWidth;
using CopyCommand = FixedField<kCopyCommandWidth>;

// The COPY command for the door file's name as it was opened.
CopyCommand BuildCopyCommand(const DoorFiles& files);

// The exit status that the first three characters of a line choose, 1 to 9.
std::uint16_t SpeedExitStatus(const LineRecord& line);

// Closes both files, runs the COPY and stops with the speed's exit status: from the last
// line read, or with the option S from line 20 as the door file gave it.
[[noreturn]] void InstallResult(ProcessState& process, DoorFiles& files);

}  // namespace kvasdorn
