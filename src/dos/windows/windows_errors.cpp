// Windows error numbers as the DOS errors that the program's mapping sorts.
#include "dos/windows/windows_errors.h"

#include <algorithm>
#include <array>

#include "dos/dos.h"

namespace kvasdorn::dos::windows {
namespace {

constexpr std::uint32_t kLargestDosError = 0xFFFF;

constexpr std::uint32_t kErrorHandleDiskFull = 39;
constexpr std::uint32_t kErrorDiskFull = 112;

// ERROR_BAD_FORMAT, ERROR_INVALID_EXE_SIGNATURE, ERROR_EXE_MARKED_INVALID,
// ERROR_BAD_EXE_FORMAT, ERROR_EXE_MACHINE_TYPE_MISMATCH.
constexpr std::array<std::uint32_t, 5> kNotAProgram = {11, 191, 192, 193, 216};

}  // namespace

std::uint16_t DosErrorFromWindows(std::uint32_t error) {
  if (error == 0 || error > kLargestDosError) return kGeneralFailure;
  return static_cast<std::uint16_t>(error);
}

std::uint16_t ExecErrorFromWindows(std::uint32_t error) {
  if (std::find(kNotAProgram.begin(), kNotAProgram.end(), error) != kNotAProgram.end()) {
    return kBadFormat;
  }
  return DosErrorFromWindows(error);
}

bool IsDiskFull(std::uint32_t error) {
  return error == kErrorDiskFull || error == kErrorHandleDiskFull;
}

}  // namespace kvasdorn::dos::windows
