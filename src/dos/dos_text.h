// What every part of the system knows of DOS text: its line-end bytes and ASCII case,
// which DOS folds without regard to any code page.
#pragma once

#include <cstdint>

namespace kvasdorn::dos {

inline constexpr std::uint8_t kCarriageReturn = 0x0D;
inline constexpr std::uint8_t kLineFeed = 0x0A;

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace kvasdorn::dos
