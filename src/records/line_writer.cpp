// The writing side of the line format.
#include "records/line_writer.h"

#include <algorithm>

#include "records/line_bytes.h"

namespace kvasdorn {
namespace {

class LineBuilder {
 public:
  void Add(std::uint8_t byte) { line_.bytes[line_.size++] = byte; }
  void Add(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) Add(byte);
  }
  LineBytes Done() const { return line_; }

 private:
  LineBytes line_;
};

bool HoldsQuote(std::span<const std::uint8_t> characters) {
  return std::any_of(characters.begin(), characters.end(),
                     [](std::uint8_t byte) { return byte == kApostrophe || byte == kDoubleQuote; });
}

std::span<const std::uint8_t> WithoutTrailingSpaces(std::span<const std::uint8_t> characters) {
  std::size_t length = characters.size();
  while (length > 0 && characters[length - 1] == kSpace) --length;
  return characters.first(length);
}

// A group of 8 that ends in two spaces becomes its text and one TAB; the last group is
// never packed, so the line reads back exactly as it was.
void AddPacked(std::span<const std::uint8_t> characters, LineBuilder& line) {
  while (characters.size() > kTabWidth) {
    const std::span<const std::uint8_t> group = characters.first(kTabWidth);
    if (group[kTabWidth - 2] == kSpace && group[kTabWidth - 1] == kSpace) {
      line.Add(WithoutTrailingSpaces(group));
      line.Add(kTab);
    } else {
      line.Add(group);
    }
    characters = characters.subspan(kTabWidth);
  }
  line.Add(characters);
}

}  // namespace

LineBytes FormatLine(const LineRecord& record, std::size_t length, bool after_line) {
  const std::span<const std::uint8_t> characters = WithoutTrailingSpaces(
      std::span<const std::uint8_t>(record).first(std::min(length, kRecordLength)));
  LineBuilder line;
  if (after_line) line.Add(kLineFeed);
  if (HoldsQuote(characters)) {
    line.Add(characters);
  } else {
    AddPacked(characters, line);
  }
  line.Add(kCarriageReturn);
  return line.Done();
}

}  // namespace kvasdorn
