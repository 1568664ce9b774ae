// A fixed-width character field that texts are built in: each piece appended is cut at
// the field's end, and what no piece reaches keeps its zero bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace kvasdorn {

template <std::size_t Width>
class FixedField {
 public:
  void Append(std::string_view piece) {
    const std::size_t taken = std::min(piece.size(), Width - used_);
    std::copy_n(piece.begin(), taken, chars_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += taken;
  }

  // The characters before the first zero byte, or the whole field when it has none.
  std::string_view UpToFirstZero() const {
    const std::string_view all(chars_.data(), Width);
    return all.substr(0, all.find('\0'));
  }

  std::span<const char> Chars() const { return chars_; }

 private:
  std::array<char, Width> chars_{};
  std::size_t used_ = 0;
};

}  // namespace kvasdorn
