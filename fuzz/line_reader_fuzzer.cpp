// Fuzz target: the line reader on arbitrary file contents, with DOS's line ends and with
// LF line ends. Every line it delivers is compared with the line format's rules worked
// out afresh here, and the reader is held to how it may move through the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "records/line_format.h"

namespace {

using kvasdorn::ByteSource;
using kvasdorn::LineRecord;
using kvasdorn::LineResult;

static_assert(sizeof(LineRecord) == 76, "a record is 76 characters, one byte each");

// A file in memory that hands the reader one byte at a time, so that every line end
// falls between two runs, and traps it when it takes more than it was handed or takes
// the end mark: a 0x1A, real or shown past the last byte, always stays for the next
// read, so nothing after it is ever looked at.
class WatchedSource final : public ByteSource {
 public:
  explicit WatchedSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> Bytes() override {
    handed_ = at_ < bytes_.size() ? 1 : 0;
    return bytes_.subspan(at_, handed_);
  }
  void Take(std::size_t count) override {
    FUZZ_CHECK(count <= handed_);
    if (count == 0) return;
    FUZZ_CHECK(bytes_[at_] != kvasdorn::kEndMark);
    at_ += count;
    handed_ = 0;
  }
  std::size_t Taken() const { return at_; }
  std::uint8_t ByteAt(std::size_t at) const {
    return at < bytes_.size() ? bytes_[at] : kvasdorn::kEndMark;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::size_t handed_ = 0;  // bytes of the last run, not yet taken
};

struct ExpectedLine {
  LineRecord record;
  std::size_t characters = 0;  // columns filled by the line itself
  std::size_t end = 0;         // where the next line starts
};

// The line that starts at `from`, straight from the rules: CR ends it and takes one LF or
// FF after it along; with LF line ends a lone LF ends it too; 0x1A ends it and stays; TAB
// moves to the next multiple of 8 within the record; every other byte is stored while
// there is room.
ExpectedLine ExpectLine(const WatchedSource& file, std::size_t from, bool line_feed_ends) {
  ExpectedLine line;
  line.record.fill(kvasdorn::kSpace);
  std::size_t at = from;
  while (file.ByteAt(at) != kvasdorn::kEndMark) {
    const std::uint8_t byte = file.ByteAt(at++);
    if (line_feed_ends && byte == kvasdorn::kLineFeed) break;
    if (byte == kvasdorn::kCarriageReturn) {
      const std::uint8_t next = file.ByteAt(at);
      if (next == kvasdorn::kLineFeed || next == kvasdorn::kFormFeed) ++at;
      break;
    }
    if (byte == kvasdorn::kTab) {
      const std::size_t next_stop =
          (line.characters / kvasdorn::kTabWidth + 1) * kvasdorn::kTabWidth;
      line.characters = next_stop < kvasdorn::kRecordLength ? next_stop : kvasdorn::kRecordLength;
    } else if (line.characters < kvasdorn::kRecordLength) {
      line.record[line.characters++] = byte;
    }
  }
  line.end = at;
  return line;
}

bool Holds(const LineRecord& record, std::uint8_t byte) {
  for (const std::uint8_t stored : record) {
    if (stored == byte) return true;
  }
  return false;
}

template <kvasdorn::LineEnds kEnds>
void CheckEndOfFile(WatchedSource& file, LineRecord& record) {
  const LineRecord before = record;
  const std::size_t taken = file.Taken();
  for (int again = 0; again < 2; ++again) {
    FUZZ_CHECK(kvasdorn::ReadLine<kEnds>(file, record) == LineResult::EndOfFile);
    FUZZ_CHECK(record == before);
    FUZZ_CHECK(file.Taken() == taken);
  }
}

template <kvasdorn::LineEnds kEnds>
void CheckFile(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  const bool line_feed_ends = kEnds == kvasdorn::LineEnds::LineFeed;
  WatchedSource file(bytes);
  kvasdorn::SpanSource plain(bytes);
  LineRecord record;
  LineRecord plain_record;
  // Something that no line leaves behind, so that a byte the reader forgets shows.
  for (std::size_t column = 0; column < record.size(); ++column) {
    record[column] = static_cast<std::uint8_t>(0x80 + column);
  }
  plain_record = record;
  // The in-memory source is read as a record file reads: the length carried from line to
  // line, so that each line blanks only what the one before left.
  std::size_t plain_length = kvasdorn::kRecordLength;

  // Every line takes at least one byte, so the file has at most `size` of them.
  for (std::size_t lines = 0; lines <= size; ++lines) {
    const std::size_t start = file.Taken();
    if (file.ByteAt(start) == kvasdorn::kEndMark) {
      CheckEndOfFile<kEnds>(file, record);
      const std::size_t length_before = plain_length;
      FUZZ_CHECK(kvasdorn::ReadLine<kEnds>(plain, plain_record, plain_length) ==
                 LineResult::EndOfFile);
      FUZZ_CHECK(plain_record == record);
      FUZZ_CHECK(plain_length == length_before);
      return;
    }
    const ExpectedLine expected = ExpectLine(file, start, line_feed_ends);
    FUZZ_CHECK(kvasdorn::ReadLine<kEnds>(file, record) == LineResult::Line);
    FUZZ_CHECK(file.Taken() > start);
    FUZZ_CHECK(file.Taken() == expected.end);
    FUZZ_CHECK(!Holds(record, kvasdorn::kCarriageReturn));
    FUZZ_CHECK(!Holds(record, kvasdorn::kEndMark));
    if (line_feed_ends) FUZZ_CHECK(!Holds(record, kvasdorn::kLineFeed));
    for (std::size_t column = expected.characters; column < record.size(); ++column) {
      FUZZ_CHECK(record[column] == kvasdorn::kSpace);
    }
    FUZZ_CHECK(record == expected.record);

    // The in-memory source that the program's own tests use hands out the whole rest of
    // the file at once, and reads the same lines.
    FUZZ_CHECK(kvasdorn::ReadLine<kEnds>(plain, plain_record, plain_length) == LineResult::Line);
    FUZZ_CHECK(plain_record == record);
    FUZZ_CHECK(plain_length == expected.characters);
    FUZZ_CHECK(plain.Taken() == file.Taken());
  }
  FUZZ_CHECK(!"the reader delivered more lines than the file has bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  CheckFile<kvasdorn::LineEnds::Dos>(bytes);
  CheckFile<kvasdorn::LineEnds::LineFeed>(bytes);
  return 0;
}
