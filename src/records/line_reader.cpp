// The reading side of the line format.
#include "records/line_reader.h"

#include <algorithm>

#include "records/line_bytes.h"

namespace kvasdorn {
namespace {

// Stores one byte of the line, or the spaces a TAB stands for, while there is room.
void StoreCharacter(std::uint8_t byte, LineRecord& record, std::size_t& column) {
  if (byte == kTab) {
    const std::size_t spaces = std::min(kTabWidth - column % kTabWidth, kRecordLength - column);
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(column), spaces, kSpace);
    column += spaces;
  } else if (column < kRecordLength) {
    record[column++] = byte;
  }
}

}  // namespace

LineResult ReadLine(ByteSource& source, LineRecord& record) {
  if (source.Peek() == kEndMark) return LineResult::EndOfFile;
  std::size_t column = 0;
  for (std::uint8_t byte = source.Peek(); byte != kEndMark; byte = source.Peek()) {
    source.Take();
    if (byte == kCarriageReturn) {
      const std::uint8_t next = source.Peek();
      if (next == kLineFeed || next == kFormFeed) source.Take();
      break;
    }
    StoreCharacter(byte, record, column);
  }
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(column), record.end(), kSpace);
  return LineResult::Line;
}

}  // namespace kvasdorn
