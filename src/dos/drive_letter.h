// DOS counts drives two ways: from 0 for the current drive (function 19h), and from 1,
// with 0 for "the current one", in a file control block and in the calls that take a
// drive (function 36h). These turn the letter into the count from 1 and back.
#pragma once

#include <cstdint>

namespace kvasdorn::dos {

inline constexpr std::uint8_t kDriveA = 1;

constexpr bool IsDriveLetter(char upper) { return upper >= 'A' && upper <= 'Z'; }

constexpr std::uint8_t DriveOfLetter(char upper) {
  return static_cast<std::uint8_t>(upper - 'A' + kDriveA);
}

constexpr char LetterOfDrive(std::uint8_t drive) {
  return static_cast<char>('A' + drive - kDriveA);
}

}  // namespace kvasdorn::dos
