// A fixed-width character field that texts are built in: each piece appended is cut at
// the field's end, and what no piece reaches keeps its zero bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "dos/bounded_text.h"

namespace kvasdorn {

template <std::size_t Width>
class FixedField {
 public:
  void Append(std::string_view piece) { text_.Append(piece); }

  // The characters before the first zero byte, or the whole field when it has none.
  std::string_view UpToFirstZero() const {
    const std::string_view all(text_.Storage().data(), Width);
    return all.substr(0, all.find('\0'));
  }

  std::span<const char> Chars() const { return text_.Storage(); }

 private:
  dos::BoundedText<Width> text_;
};

}  // namespace kvasdorn
