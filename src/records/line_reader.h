// Reading one text line into a LineRecord: padding, cutting at the record length, TAB
// expansion, the CR line ends and the end mark. Knows nothing of DOS, so it reads from
// memory as well as from a file's blocks.
#pragma once

#include <cstdint>
#include <span>

#include "records/line_record.h"

namespace kvasdorn {

// The bytes of a file, one at a time. Past the last byte a source shows the end mark,
// as often as it is looked at.
class ByteSource {
 public:
  virtual std::uint8_t Peek() = 0;
  virtual void Take() = 0;

 protected:
  ~ByteSource() = default;
};

enum class LineResult { Line, EndOfFile };

// At the end of the file the record is left as it was.
LineResult ReadLine(ByteSource& source, LineRecord& record);

// A file's bytes held in memory.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t Peek() override { return at_ < bytes_.size() ? bytes_[at_] : kEndMark; }
  void Take() override {
    if (at_ < bytes_.size()) ++at_;
  }
  std::size_t Taken() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace kvasdorn
