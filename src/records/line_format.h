// The line format of the program's text files: the fixed 76-character record through
// which every line is seen, reading a line into it (padding, cutting at the record
// length, TAB expansion, the CR line ends and the end mark) and writing one back
// (trailing spaces dropped, runs of spaces packed into TABs, CR LF between lines); or,
// for boards on Unix, LF line ends both ways. Knows nothing of DOS, so it reads from
// memory as well as from a file's blocks.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "dos/dos_text.h"

namespace kvasdorn {

inline constexpr std::size_t kRecordLength = 76;
inline constexpr std::uint8_t kEndMark = 0x1A;

using LineRecord = std::array<std::uint8_t, kRecordLength>;

// How a file's lines end. DOS's: a CR ends a line (with an LF or FF after it), lines are
// written with CR LF between them and the file gets the end mark. LineFeed, for boards
// on Unix that read their files back themselves: a lone LF ends a line as well, and
// every line is written with one LF after it, the last one too, and no end mark.
enum class LineEnds : std::uint8_t { Dos, LineFeed };

// The bytes that give a text file its lines.
using dos::kCarriageReturn;
using dos::kLineFeed;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kFormFeed = 0x0C;
inline constexpr std::uint8_t kSpace = 0x20;
inline constexpr std::uint8_t kDoubleQuote = 0x22;
inline constexpr std::uint8_t kApostrophe = 0x27;
inline constexpr std::size_t kTabWidth = 8;

namespace line_copy {

// `count` bytes, from one to two Words' worth, as a Word from the front and a Word ending
// at the last byte; where the two meet they cover the same bytes.
template <typename Word>
inline void HeadAndTail(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

}  // namespace line_copy

// Copies `count` bytes between places that do not overlap. Most lines are short, and a
// call to memcpy for each costs more than the copy: up to 16 bytes go as two fixed-size
// moves that may cover each other.
inline void CopyLineBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  if (count > 16) {
    std::memcpy(to, from, count);
  } else if (count >= sizeof(std::uint64_t)) {
    line_copy::HeadAndTail<std::uint64_t>(to, from, count);
  } else if (count >= sizeof(std::uint32_t)) {
    line_copy::HeadAndTail<std::uint32_t>(to, from, count);
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// --- Reading ---

// The bytes of a file, handed out a run at a time so that a line costs no call per
// byte. Past the last byte a source has no run left: the reader then sees the end mark,
// as often as it looks.
class ByteSource {
 public:
  // The bytes from the next one on that the source holds without reading further;
  // empty only at the end of the file.
  virtual std::span<const std::uint8_t> Bytes() = 0;
  // Takes the first `count` bytes of the last run handed out.
  virtual void Take(std::size_t count) = 0;

 protected:
  ~ByteSource() = default;
};

enum class LineResult { Line, EndOfFile };

// At the end of the file the record is left as it was. Asks the source for its next run
// only once it has used up the last one. `line_length` gets the columns the line reached:
// the record holds only padding after them, so that writing just those gives the same
// bytes as writing the whole record, without looking at the padding.
//
// A template over the source, so that a source of a final class costs no virtual call
// per line: lines are mostly a few bytes, and the calls weigh more than the line. The
// line ends are a template argument too, so that DOS's lines pay nothing for the LF.
template <LineEnds kEnds = LineEnds::Dos, typename Source>
LineResult ReadLine(Source& source, LineRecord& record, std::size_t& line_length);
template <LineEnds kEnds = LineEnds::Dos, typename Source>
LineResult ReadLine(Source& source, LineRecord& record) {
  std::size_t line_length = 0;
  return ReadLine<kEnds>(source, record, line_length);
}

// A file's bytes held in memory.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> Bytes() override { return bytes_.subspan(at_); }
  void Take(std::size_t count) override { at_ += count; }
  std::size_t Taken() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// --- Writing ---

// An LF before the line, the line's characters, its CR (or its LF alone).
inline constexpr std::size_t kMaxLineBytes = kRecordLength + 2;

struct LineBytes {
  // Only the first `size` bytes mean anything; the rest is left unset, as a line is built
  // for every record written.
  std::array<std::uint8_t, kMaxLineBytes> bytes;
  std::size_t size = 0;
  std::span<const std::uint8_t> View() const { return {bytes.data(), size}; }
};

// The bytes for the first `length` characters of `record` (more than the record holds
// counts as all of it). `after_line` tells that an earlier line still waits for its LF,
// which only DOS's line ends leave waiting.
LineBytes FormatLine(const LineRecord& record, std::size_t length, bool after_line,
                     LineEnds ends = LineEnds::Dos);

// --- How a line is read ---

namespace line_reading {

// Walks the source's runs, telling the source what was taken only when the next run is
// needed or the line is done.
template <typename Source>
class Cursor {
 public:
  explicit Cursor(Source& source) : source_(source), run_(source.Bytes()) {}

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
  Source& source_;
  std::span<const std::uint8_t> run_;
  std::size_t taken_ = 0;
};

// The bytes that end a run of characters stored as they are.
template <LineEnds kEnds>
inline bool EndsRun(std::uint8_t byte) {
  if constexpr (kEnds == LineEnds::LineFeed) {
    if (byte == kLineFeed) return true;
  }
  return byte == kCarriageReturn || byte == kTab || byte == kEndMark;
}

// Stores the characters up to the first byte that ends the run, while there is room (the
// rest of a long line is dropped), and gives how many bytes that went through. The
// record already holds spaces from `column` on.
template <LineEnds kEnds>
inline std::size_t StoreRun(std::span<const std::uint8_t> bytes, LineRecord& record,
                            std::size_t& column) {
  const std::size_t run = static_cast<std::size_t>(
      std::find_if(bytes.begin(), bytes.end(), EndsRun<kEnds>) - bytes.begin());
  const std::size_t stored = std::min(run, kRecordLength - column);
  CopyLineBytes(record.data() + column, bytes.data(), stored);
  column += stored;
  return run;
}

// A TAB stands for the spaces up to the next multiple of 8, while there is room.
inline void SkipTab(std::size_t& column) {
  column = std::min((column / kTabWidth + 1) * kTabWidth, kRecordLength);
}

inline bool EndsLineAfterCarriageReturn(std::span<const std::uint8_t> rest) {
  return !rest.empty() && (rest.front() == kLineFeed || rest.front() == kFormFeed);
}

}  // namespace line_reading

template <LineEnds kEnds, typename Source>
LineResult ReadLine(Source& source, LineRecord& record, std::size_t& line_length) {
  line_reading::Cursor<Source> cursor(source);
  std::span<const std::uint8_t> rest = cursor.Rest();
  if (rest.empty() || rest.front() == kEndMark) return LineResult::EndOfFile;
  record.fill(kSpace);
  std::size_t column = 0;
  // A line ends at its CR (with an LF or FF after it), at a lone LF where LFs end lines,
  // or before an end mark, which stays for the next read.
  for (; !rest.empty(); rest = cursor.Rest()) {
    const std::size_t characters = line_reading::StoreRun<kEnds>(rest, record, column);
    cursor.Take(characters);
    if (characters == rest.size()) continue;
    const std::uint8_t ending = rest[characters];
    if (ending == kEndMark) break;
    cursor.Take(1);
    if (ending == kTab) {
      line_reading::SkipTab(column);
      continue;
    }
    if constexpr (kEnds == LineEnds::LineFeed) {
      if (ending == kLineFeed) break;
    }
    if (line_reading::EndsLineAfterCarriageReturn(cursor.Rest())) cursor.Take(1);
    break;
  }
  cursor.Finish();
  line_length = column;
  return LineResult::Line;
}

}  // namespace kvasdorn
