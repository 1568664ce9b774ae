// Writing one LineRecord as a text line: trailing spaces dropped, runs of spaces packed
// into TABs, CR LF between lines. Knows nothing of DOS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/line_record.h"

namespace kvasdorn {

// An LF before the line, the line's characters, its CR.
inline constexpr std::size_t kMaxLineBytes = kRecordLength + 2;

struct LineBytes {
  // Only the first `size` bytes mean anything; the rest is left unset, as a line is built
  // for every record written.
  std::array<std::uint8_t, kMaxLineBytes> bytes;
  std::size_t size = 0;
  std::span<const std::uint8_t> View() const { return {bytes.data(), size}; }
};

// The bytes for the first `length` characters of `record` (more than the record holds
// counts as all of it). `after_line` tells that an earlier line still waits for its LF.
LineBytes FormatLine(const LineRecord& record, std::size_t length, bool after_line);

}  // namespace kvasdorn
