// What every part of the system knows of DOS text: its line-end bytes and ASCII case,
// which DOS folds without regard to any code page (bytes above 0x7F stay as they are).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvasdorn::dos {

inline constexpr std::uint8_t kCarriageReturn = 0x0D;
inline constexpr std::uint8_t kLineFeed = 0x0A;

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr std::uint8_t AsciiUpper(std::uint8_t byte) {
  return static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(byte)));
}

constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace kvasdorn::dos
