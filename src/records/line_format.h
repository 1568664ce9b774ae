// The line format of the program's text files: the fixed 76-character record through
// which every line is seen, reading a line into it (padding, cutting at the record
// length, TAB expansion, the CR line ends and the end mark) and writing one back
// (trailing spaces dropped, runs of spaces packed into TABs, CR LF between lines); or,
// for boards on Unix, LF line ends both ways. Knows nothing of DOS, so it reads from
// memory as well as from a file's blocks. The rules and the calls are here; how the
// reading and the short lines' writing run fast is in records/line_scan.h, included at
// the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// Reads the next line into `record`. A line ends at its CR (an LF or FF right after it
// belongs to the line end), at a lone LF where LFs end lines, or before an end mark,
// which stays for the next read. A TAB stands for the spaces up to the next multiple of
// 8; characters past the record's length are dropped, and the record is padded with
// blanks. At the end of the file the record is left as it was. Asks the source for its
// next run only once it has used up the last one.
//
// `line_length` keeps the record's length instead of padding the whole record each time:
// on entry the record holds only blanks from that column on (76 when nothing is known),
// on return it holds the columns the line reached, with only blanks after them. So a
// short line blanks no more than what the line before it left, and writing just its
// columns gives the same bytes as writing the whole record, without looking at the
// padding.
//
// A template over the source, so that a source of a final class costs no virtual call
// per line: lines are mostly a few bytes, and the calls weigh more than the line
// (records/line_scan.h).
template <typename Source>
LineResult ReadLine(Source& source, LineRecord& record, std::size_t& line_length, LineEnds ends);
template <LineEnds kEnds = LineEnds::Dos, typename Source>
LineResult ReadLine(Source& source, LineRecord& record, std::size_t& line_length) {
  return ReadLine(source, record, line_length, kEnds);
}
// The whole record padded, whatever it held.
template <LineEnds kEnds = LineEnds::Dos, typename Source>
LineResult ReadLine(Source& source, LineRecord& record) {
  std::size_t line_length = kRecordLength;
  return ReadLine(source, record, line_length, kEnds);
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
// counts as all of it). Trailing spaces are dropped; in a line without quotes, a group of
// 8 but the last that ends in two spaces becomes its text and one TAB, so the line reads
// back exactly as it was. `after_line` tells that an earlier line still waits for its LF,
// which only DOS's line ends leave waiting.
LineBytes FormatLine(const LineRecord& record, std::size_t length, bool after_line,
                     LineEnds ends = LineEnds::Dos);
// The same bytes, put from `to` on, where kMaxLineBytes must fit; gives their count.
inline std::size_t FormatLineInto(std::uint8_t* to, const LineRecord& record, std::size_t length,
                                  bool after_line, LineEnds ends);

}  // namespace kvasdorn

// The definitions of ReadLine and FormatLineInto, and the byte copy the record file uses.
#include "records/line_scan.h"
