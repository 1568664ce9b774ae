// How the line format's reading and its writing of short lines run fast: copies of a
// few bytes without a call to memcpy, the search for the byte that ends a run of
// characters a machine word at a time, blanks stored a word at a time, and the reader
// as a template over the byte source, so that a final source costs no virtual call per
// line. The rules they carry out are those of records/line_format.h, which includes this
// file at its end; include that one.
//
// What they buy (bench/README.md): the pass executes 9.6 instructions per byte of door
// file on 30-80-byte lines and 8.2 on 70-100-byte lines under callgrind, against 11.9 and
// 10.7 for the floor that looks at each byte (0.81 and 0.77 of it), and on DOS takes 0.71
// and 0.68 of the floor's cycles on those mixes; on lines of a few bytes, where the calls
// a line makes weigh most, 0.92 and 0.85 of the floor's cycles, within the goal of 1.30.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "records/line_format.h"

namespace kvasdorn {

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

// --- Writing ---

namespace line_writing {

// Any line: its groups of 8 looked at for packing.
std::size_t FormatPackableLineInto(std::uint8_t* to, const LineRecord& record, std::size_t length,
                                   bool after_line, LineEnds ends);

// A line of 8 characters or fewer has no group of 8 with more after it, so nothing in it
// is packed. Most lines are that short, and they need no call.
inline std::size_t FormatShortLineInto(std::uint8_t* to, const LineRecord& record,
                                       std::size_t length, bool after_line, LineEnds ends) {
  while (length > 0 && record[length - 1] == kSpace) --length;
  std::size_t size = 0;
  if (after_line) to[size++] = kLineFeed;
  // All 8 go across, a copy of fixed size; the line takes only its own.
  static_assert(kMaxLineBytes >= 1 + kTabWidth);
  std::memcpy(to + size, record.data(), kTabWidth);
  size += length;
  to[size++] = ends == LineEnds::Dos ? kCarriageReturn : kLineFeed;
  return size;
}

}  // namespace line_writing

inline std::size_t FormatLineInto(std::uint8_t* to, const LineRecord& record, std::size_t length,
                                  bool after_line, LineEnds ends) {
  if (length <= kTabWidth) {
    return line_writing::FormatShortLineInto(to, record, length, after_line, ends);
  }
  return line_writing::FormatPackableLineInto(to, record, length, after_line, ends);
}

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

// The bytes that end a run of characters stored as they are, all control characters:
// one bit for each byte value below a space. A value rather than a template argument, so
// that the reader's code is there once for both kinds of line ends.
using StopSet = std::uint32_t;

constexpr StopSet StopsOf(LineEnds ends) {
  return (StopSet{1} << kCarriageReturn) | (StopSet{1} << kTab) | (StopSet{1} << kEndMark) |
         (ends == LineEnds::LineFeed ? StopSet{1} << kLineFeed : 0);
}

inline bool EndsRun(std::uint8_t byte, StopSet stops) {
  return byte < kSpace && ((stops >> byte) & 1) != 0;
}

// A machine word's worth of bytes looked at at once: a line's text holds no control
// characters, so most words pass with one test.
using ScanWord = std::uintptr_t;
inline constexpr ScanWord kEveryByte = ~ScanWord{0} / 0xFF;  // 0x01 in each byte
inline constexpr ScanWord kHighBits = kEveryByte * 0x80;

// The bytes below a space, flagged in their high bits. The lowest flag is always right;
// those above it may be wrong, so only the lowest is used.
inline ScanWord ControlBytes(ScanWord word) {
  return (word - kEveryByte * kSpace) & ~word & kHighBits;
}

// The first byte from `from` on that ends a run, or `end`.
inline const std::uint8_t* FindStop(const std::uint8_t* from, const std::uint8_t* end,
                                    StopSet stops) {
  if constexpr (std::endian::native == std::endian::little) {
    while (static_cast<std::size_t>(end - from) >= sizeof(ScanWord)) {
      ScanWord word;
      std::memcpy(&word, from, sizeof word);
      const ScanWord control = ControlBytes(word);
      if (control == 0) {
        from += sizeof word;
        continue;
      }
      from += static_cast<std::size_t>(std::countr_zero(control)) / 8;
      if (EndsRun(*from, stops)) return from;
      ++from;
    }
  }
  while (from != end && !EndsRun(*from, stops)) ++from;
  return from;
}

// Up to 16 blanks go as two fixed-size stores that may cover each other.
inline void StoreBlanks(std::uint8_t* to, std::size_t count) {
  constexpr std::uint64_t kLongBlanks = kSpace * (~std::uint64_t{0} / 0xFF);
  constexpr std::uint32_t kShortBlanks = kSpace * (~std::uint32_t{0} / 0xFF);
  if (count > 2 * sizeof kLongBlanks) {
    std::memset(to, kSpace, count);
  } else if (count >= sizeof kLongBlanks) {
    std::memcpy(to, &kLongBlanks, sizeof kLongBlanks);
    std::memcpy(to + count - sizeof kLongBlanks, &kLongBlanks, sizeof kLongBlanks);
  } else if (count >= sizeof kShortBlanks) {
    std::memcpy(to, &kShortBlanks, sizeof kShortBlanks);
    std::memcpy(to + count - sizeof kShortBlanks, &kShortBlanks, sizeof kShortBlanks);
  } else if (count > 0) {
    to[0] = kSpace;
    to[count / 2] = kSpace;
    to[count - 1] = kSpace;
  }
}

// Stores the characters up to the first byte that ends the run, while there is room (the
// rest of a long line is dropped), and gives how many bytes that went through.
inline std::size_t StoreRun(std::span<const std::uint8_t> bytes, LineRecord& record,
                            std::size_t& column, StopSet stops) {
  const std::size_t run = static_cast<std::size_t>(
      FindStop(bytes.data(), bytes.data() + bytes.size(), stops) - bytes.data());
  const std::size_t stored = std::min(run, kRecordLength - column);
  CopyLineBytes(record.data() + column, bytes.data(), stored);
  column += stored;
  return run;
}

// A TAB stands for the spaces up to the next multiple of 8, while there is room.
inline void SkipTab(LineRecord& record, std::size_t& column) {
  const std::size_t stop = std::min((column / kTabWidth + 1) * kTabWidth, kRecordLength);
  StoreBlanks(record.data() + column, stop - column);
  column = stop;
}

inline bool EndsLineAfterCarriageReturn(std::span<const std::uint8_t> rest) {
  return !rest.empty() && (rest.front() == kLineFeed || rest.front() == kFormFeed);
}

// A line shorter than a word goes in as one word: the run's first, with blanks for its
// bytes from the line's end on (the first byte is the word's lowest).
inline void StoreShortLine(LineRecord& record, const std::uint8_t* from, std::size_t characters) {
  ScanWord word;
  std::memcpy(&word, from, sizeof word);
  const ScanWord kept = (ScanWord{1} << (8 * characters)) - 1;
  word = (word & kept) | (kEveryByte * kSpace & ~kept);
  std::memcpy(record.data(), &word, sizeof word);
}

// A line without a TAB whose end lies within the run, as most lines do, in one step; false,
// with nothing stored or taken, for any other. `blanks_from` gets the column from which
// the record may still hold what the line before left.
template <typename Source>
inline bool ReadLineWithinRun(std::span<const std::uint8_t> run, Source& source, LineRecord& record,
                              std::size_t& column, std::size_t& blanks_from, StopSet stops) {
  const std::uint8_t* begin = run.data();
  const std::uint8_t* end = begin + run.size();
  const std::uint8_t* stop = FindStop(begin, end, stops);
  // The byte after a CR must be there too, to tell whether it belongs to the line end.
  if (end - stop < 2 || *stop == kTab) return false;
  const std::size_t characters = static_cast<std::size_t>(stop - begin);
  if (characters < sizeof(ScanWord) && run.size() >= sizeof(ScanWord) &&
      std::endian::native == std::endian::little) {
    StoreShortLine(record, begin, characters);
    column = characters;
    blanks_from = sizeof(ScanWord);
  } else {
    column = std::min(characters, kRecordLength);
    CopyLineBytes(record.data(), begin, column);
    blanks_from = column;
  }
  std::size_t taken = characters;
  if (*stop != kEndMark) {
    ++taken;
    if (*stop == kCarriageReturn && (stop[1] == kLineFeed || stop[1] == kFormFeed)) ++taken;
  }
  source.Take(taken);
  return true;
}

// Any line, across as many runs as it takes.
template <typename Source>
inline void ReadLineAcrossRuns(Source& source, LineRecord& record, std::size_t& column,
                               StopSet stops) {
  Cursor<Source> cursor(source);
  // A line ends at its CR (with an LF or FF after it), at a lone LF where LFs end lines,
  // or before an end mark, which stays for the next read.
  for (std::span<const std::uint8_t> rest = cursor.Rest(); !rest.empty(); rest = cursor.Rest()) {
    const std::size_t characters = StoreRun(rest, record, column, stops);
    cursor.Take(characters);
    if (characters == rest.size()) continue;
    const std::uint8_t ending = rest[characters];
    if (ending == kEndMark) break;
    cursor.Take(1);
    if (ending == kTab) {
      SkipTab(record, column);
      continue;
    }
    if (ending == kLineFeed) break;  // a stop only where LFs end lines
    if (EndsLineAfterCarriageReturn(cursor.Rest())) cursor.Take(1);
    break;
  }
  cursor.Finish();
}

}  // namespace line_reading

template <typename Source>
LineResult ReadLine(Source& source, LineRecord& record, std::size_t& line_length, LineEnds ends) {
  const std::span<const std::uint8_t> run = source.Bytes();
  if (run.empty() || run.front() == kEndMark) return LineResult::EndOfFile;
  const line_reading::StopSet stops = line_reading::StopsOf(ends);
  std::size_t column = 0;
  std::size_t blanks_from = 0;
  if (!line_reading::ReadLineWithinRun(run, source, record, column, blanks_from, stops)) {
    line_reading::ReadLineAcrossRuns(source, record, column, stops);
    blanks_from = column;
  }
  // What the line before left past this one's end.
  if (line_length > blanks_from) {
    line_reading::StoreBlanks(record.data() + blanks_from, line_length - blanks_from);
  }
  line_length = column;
  return LineResult::Line;
}

}  // namespace kvasdorn
