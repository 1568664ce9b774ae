// DOS compares command words and switches without regard to ASCII case; bytes above
// 0x7F compare as they are.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvasdorn::command {

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace kvasdorn::command
