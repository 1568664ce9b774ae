// Windows error numbers as the DOS errors that the program's mapping sorts.
#pragma once

#include <cstdint>

namespace kvasdorn::dos::windows {

// Windows kept DOS's numbers for the common causes (2, 3, 4, 5, 0x13, 0x20, 0x50 ...), so
// they pass as they are; only what cannot be a DOS error becomes a general failure.
std::uint16_t DosErrorFromWindows(std::uint32_t error);

// The same for a failed start of a program: every "not a program" answer is DOS's 11.
std::uint16_t ExecErrorFromWindows(std::uint32_t error);

// A write refused for want of room, which DOS reports as a short write.
bool IsDiskFull(std::uint32_t error);

}  // namespace kvasdorn::dos::windows
