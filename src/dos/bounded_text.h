// Text assembled in storage of a fixed size: the few texts the program builds (DOS
// paths, short names, the fatal report) never take memory from a heap, and a piece that
// does not fit is cut off at the end instead of running past the storage.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace kvasdorn::dos {

// What each size of text appends with: one copy of the code for all of them.
[[gnu::noinline]] inline std::size_t AppendWithin(std::span<char> storage, std::size_t size,
                                                  std::string_view piece) {
  const std::size_t taken = std::min(piece.size(), storage.size() - size);
  std::copy_n(piece.begin(), taken, storage.begin() + static_cast<std::ptrdiff_t>(size));
  return size + taken;
}

template <std::size_t Capacity>
class BoundedText {
 public:
  BoundedText() = default;
  explicit BoundedText(std::string_view text) { Append(text); }

  void Append(std::string_view piece) { size_ = AppendWithin(chars_, size_, piece); }
  void Append(char c) {
    if (size_ < Capacity) chars_[size_++] = c;
  }

  std::string_view View() const { return {chars_.data(), size_}; }
  // All the storage: what was appended, then zero bytes to the end.
  std::span<const char, Capacity> Storage() const { return chars_; }
  std::size_t Size() const { return size_; }

  friend bool operator==(const BoundedText& text, std::string_view other) {
    return text.View() == other;
  }

 private:
  std::array<char, Capacity> chars_{};
  std::size_t size_ = 0;
};

}  // namespace kvasdorn::dos
