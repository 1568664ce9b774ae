// Both sides of the line format.
#include "records/line_format.h"

#include <algorithm>
#include <cstring>

namespace kvasdorn {

namespace {

// Walks the source's runs, telling the source what was taken only when the next run is
// needed or the line is done.
class Cursor {
 public:
  explicit Cursor(ByteSource& source) : source_(source), run_(source.Bytes()) {}

  // The bytes not yet taken, from the source's next run once this one is used up; empty
  // at the end of the file.
  std::span<const std::uint8_t> Rest() {
    if (taken_ == run_.size() && taken_ != 0) {
      source_.Take(taken_);
      run_ = source_.Bytes();
      taken_ = 0;
    }
    return run_.subspan(taken_);
  }
  void Take(std::size_t count) { taken_ += count; }
  void Finish() { source_.Take(taken_); }

 private:
  ByteSource& source_;
  std::span<const std::uint8_t> run_;
  std::size_t taken_ = 0;
};

// The bytes that end a run of characters stored as they are.
bool EndsRun(std::uint8_t byte) {
  return byte == kCarriageReturn || byte == kTab || byte == kEndMark;
}

// Stores the characters up to the first byte that ends the run, while there is room (the
// rest of a long line is dropped), and gives how many bytes that went through. The
// record already holds spaces from `column` on.
std::size_t StoreRun(std::span<const std::uint8_t> bytes, LineRecord& record, std::size_t& column) {
  const std::size_t run =
      static_cast<std::size_t>(std::find_if(bytes.begin(), bytes.end(), EndsRun) - bytes.begin());
  const std::size_t stored = std::min(run, kRecordLength - column);
  std::memcpy(record.data() + column, bytes.data(), stored);
  column += stored;
  return run;
}

// A TAB stands for the spaces up to the next multiple of 8, while there is room.
void SkipTab(std::size_t& column) {
  column = std::min((column / kTabWidth + 1) * kTabWidth, kRecordLength);
}

bool EndsLineAfterCarriageReturn(std::span<const std::uint8_t> rest) {
  return !rest.empty() && (rest.front() == kLineFeed || rest.front() == kFormFeed);
}

}  // namespace

LineResult ReadLine(ByteSource& source, LineRecord& record, std::size_t& line_length) {
  Cursor cursor(source);
  std::span<const std::uint8_t> rest = cursor.Rest();
  if (rest.empty() || rest.front() == kEndMark) return LineResult::EndOfFile;
  record.fill(kSpace);
  std::size_t column = 0;
  // A line ends at its CR (with an LF or FF after it), or before an end mark, which stays
  // for the next read.
  for (; !rest.empty(); rest = cursor.Rest()) {
    const std::size_t characters = StoreRun(rest, record, column);
    cursor.Take(characters);
    if (characters == rest.size()) continue;
    const std::uint8_t ending = rest[characters];
    if (ending == kEndMark) break;
    cursor.Take(1);
    if (ending == kTab) {
      SkipTab(column);
      continue;
    }
    if (EndsLineAfterCarriageReturn(cursor.Rest())) cursor.Take(1);
    break;
  }
  cursor.Finish();
  line_length = column;
  return LineResult::Line;
}

// --- Writing ---

namespace {

using Word = std::uint64_t;
constexpr Word kSpaceWord = kSpace * (~Word{0} / 0xFF);  // every byte a space

// Builds the line in place, so that it is returned without a copy.
class LineBuilder {
 public:
  explicit LineBuilder(LineBytes& line) : line_(line) {}
  void Add(std::uint8_t byte) { line_.bytes[line_.size++] = byte; }
  void Add(std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), line_.bytes.begin() + line_.size);
    line_.size += bytes.size();
  }
  // The record's first `count` characters. The whole record goes across, a copy of fixed
  // size that costs no call, and the line takes only what it needs of it.
  void AddFrom(const LineRecord& record, std::size_t count) {
    static_assert(kMaxLineBytes >= 1 + kRecordLength);
    std::copy(record.begin(), record.end(), line_.bytes.begin() + line_.size);
    line_.size += count;
  }

 private:
  LineBytes& line_;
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

LineBytes FormatLine(const LineRecord& record, std::size_t length, bool after_line) {
  const std::span<const std::uint8_t> characters = WithoutTrailingSpaces(
      std::span<const std::uint8_t>(record).first(std::min(length, kRecordLength)));
  LineBytes bytes;
  LineBuilder line(bytes);
  if (after_line) line.Add(kLineFeed);
  if (HasPackableGroup(characters) && !HoldsQuote(characters)) {
    AddPacked(characters, line);
  } else {
    line.AddFrom(record, characters.size());
  }
  line.Add(kCarriageReturn);
  return bytes;
}

}  // namespace kvasdorn
