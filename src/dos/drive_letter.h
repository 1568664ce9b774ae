// DOS counts drives two ways: from 0 for the current drive (function 19h), and from 1,
// with 0 for "the current one", in a file control block and in the calls that take a
// drive (function 36h). These turn the letter into either count, and the count from 1
// back into the letter.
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

// The count from 0, which function 19h gives and a disk file's device word holds.
constexpr std::uint8_t DriveIndexOfLetter(char upper) {
  return static_cast<std::uint8_t>(upper - 'A');
}

// C: in the count from 0: where the hosts without DOS stand when they have no drive
// letter of their own to give (on POSIX it is the host's root, the one drive).
inline constexpr std::uint8_t kDriveIndexC = DriveIndexOfLetter('C');

}  // namespace kvasdorn::dos
