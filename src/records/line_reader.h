// Reading one text line into a LineRecord: padding, cutting at the record length, TAB
// expansion, the CR line ends and the end mark. Knows nothing of DOS, so it reads from
// memory as well as from a file's blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "records/line_record.h"

namespace kvasdorn {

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
// only once it has used up the last one.
LineResult ReadLine(ByteSource& source, LineRecord& record);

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

}  // namespace kvasdorn
