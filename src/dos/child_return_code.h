// What function 4Dh hands out, kept by the hosts without DOS as DOS keeps it: the word
// of the last child that ended, given once, so that a second ask before the next child
// finds 0.
#pragma once

#include <cstdint>
#include <utility>

namespace kvasdorn::dos {

class ChildReturnCode {
 public:
  void Keep(std::uint16_t code) { code_ = code; }
  std::uint16_t Take() { return std::exchange(code_, 0); }

 private:
  std::uint16_t code_ = 0;
};

}  // namespace kvasdorn::dos
