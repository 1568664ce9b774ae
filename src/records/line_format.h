// The line format of the program's text files: the fixed 76-character record through
// which every line is seen, reading a line into it (padding, cutting at the record
// length, TAB expansion, the CR line ends and the end mark) and writing one back
// (trailing spaces dropped, runs of spaces packed into TABs, CR LF between lines). Knows
// nothing of DOS, so it reads from memory as well as from a file's blocks.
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

// At the end of the file the record is left as it was. Asks the source for its next run
// only once it has used up the last one. `line_length` gets the columns the line reached:
// the record holds only padding after them, so that writing just those gives the same
// bytes as writing the whole record, without looking at the padding.
LineResult ReadLine(ByteSource& source, LineRecord& record, std::size_t& line_length);
inline LineResult ReadLine(ByteSource& source, LineRecord& record) {
  std::size_t line_length = 0;
  return ReadLine(source, record, line_length);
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
