// Both sides of the line format.
#include "records/line_format.h"

#include <algorithm>
#include <cstring>

namespace kvasdorn {

// --- Writing ---

namespace {

using Word = std::uint64_t;
constexpr Word kSpaceWord = kSpace * (~Word{0} / 0xFF);  // every byte a space

// Builds the line in place: in the file's block, or in the bytes returned.
class LineBuilder {
 public:
  explicit LineBuilder(std::uint8_t* to) : to_(to) {}
  void Add(std::uint8_t byte) { to_[size_++] = byte; }
  void Add(std::span<const std::uint8_t> bytes) {
    CopyLineBytes(to_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  std::size_t Size() const { return size_; }

 private:
  std::uint8_t* to_;
  std::size_t size_ = 0;
};

bool HoldsQuote(std::span<const std::uint8_t> characters) {
  return std::any_of(characters.begin(), characters.end(),
                     [](std::uint8_t byte) { return byte == kApostrophe || byte == kDoubleQuote; });
}

// Records are mostly padding: whole words of spaces go first, the rest byte by byte.
std::span<const std::uint8_t> WithoutTrailingSpaces(std::span<const std::uint8_t> characters) {
  std::size_t length = characters.size();
  for (Word word = 0; length >= sizeof word; length -= sizeof word) {
    std::memcpy(&word, characters.data() + length - sizeof word, sizeof word);
    if (word != kSpaceWord) break;
  }
  while (length > 0 && characters[length - 1] == kSpace) --length;
  return characters.first(length);
}

// Whether a group of 8 but the last ends in two spaces: most lines have none, and then
// they need no look for quotes.
bool HasPackableGroup(std::span<const std::uint8_t> characters) {
  for (std::size_t end = kTabWidth; end < characters.size(); end += kTabWidth) {
    if (characters[end - 2] == kSpace && characters[end - 1] == kSpace) return true;
  }
  return false;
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

std::size_t line_writing::FormatPackableLineInto(std::uint8_t* to, const LineRecord& record,
                                                 std::size_t length, bool after_line,
                                                 LineEnds ends) {
  const std::span<const std::uint8_t> characters = WithoutTrailingSpaces(
      std::span<const std::uint8_t>(record).first(std::min(length, kRecordLength)));
  LineBuilder line(to);
  if (after_line) line.Add(kLineFeed);
  if (HasPackableGroup(characters) && !HoldsQuote(characters)) {
    AddPacked(characters, line);
  } else {
    line.Add(characters);
  }
  line.Add(ends == LineEnds::Dos ? kCarriageReturn : kLineFeed);
  return line.Size();
}

LineBytes FormatLine(const LineRecord& record, std::size_t length, bool after_line, LineEnds ends) {
  LineBytes bytes;
  bytes.size = FormatLineInto(bytes.bytes.data(), record, length, after_line, ends);
  return bytes;
}

}  // namespace kvasdorn
