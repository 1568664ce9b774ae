// The caller's environment, entry by entry, read where the host keeps it: a window from
// each entry's start, and the windows after it only for an entry longer than one. The
// search for COMSPEC and the copy with COPYCMD=/Y both walk it so.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dos/dos.h"

namespace kvasdorn {

class EnvironmentEntries {
 public:
  EnvironmentEntries(dos::Dos& dos, std::span<std::uint8_t> window) : dos_(dos), window_(window) {}

  // Reads the start of the entry after the one walked last: false at the empty entry that
  // ends the environment, or where the block ends.
  bool Next() {
    at_ += length_;
    length_ = 0;
    got_ = dos_.ReadEnvironment(at_, window_);
    return got_ != 0 && window_[0] != kEntryEnd;
  }

  // The bytes read from the entry's start, as far as the window or the block reaches.
  std::string_view Start() const { return {reinterpret_cast<const char*>(window_.data()), got_}; }

  // Goes through the entry to its zero byte, handing `take` each piece read with where it
  // lies in the entry (the zero byte comes with the last). False where the block ends
  // inside the entry, which then is none.
  template <typename Take>
  bool WalkToEnd(Take take) {
    for (;;) {
      const std::size_t part = std::min(Start().find('\0'), got_);
      const bool whole = part < got_;
      const std::size_t piece = part + (whole ? 1 : 0);
      take(length_, window_.first(piece));
      length_ += piece;
      if (whole) return true;
      if (got_ < window_.size()) return false;
      got_ = dos_.ReadEnvironment(at_ + length_, window_);
    }
  }

  // The entry's length with its zero byte, once walked.
  std::size_t Length() const { return length_; }

 private:
  static constexpr std::uint8_t kEntryEnd = 0;

  dos::Dos& dos_;
  std::span<std::uint8_t> window_;
  std::size_t at_ = 0;
  std::size_t length_ = 0;
  std::size_t got_ = 0;
};

}  // namespace kvasdorn
