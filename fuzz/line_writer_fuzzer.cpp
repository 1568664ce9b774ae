// Fuzz target: the line writer on arbitrary records. The first input byte is the count
// of characters to write, the rest fills records of 76 bytes (the last one padded with
// spaces). Each line is checked on its own, and the lines as a whole file are read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "records/line_format.h"

namespace {

using kvasdorn::LineRecord;

// An LF before the line, its 76 characters at most, its CR (or its LF alone).
constexpr std::size_t kMostLineBytes = kvasdorn::kRecordLength + 2;

std::vector<LineRecord> RecordsOf(std::span<const std::uint8_t> bytes) {
  std::vector<LineRecord> records;
  do {
    LineRecord record;
    record.fill(kvasdorn::kSpace);
    const std::size_t count = std::min(bytes.size(), record.size());
    std::copy_n(bytes.begin(), count, record.begin());
    records.push_back(record);
    bytes = bytes.subspan(count);
  } while (!bytes.empty());
  return records;
}

// The characters a write of `count` puts on the line: trailing spaces never reach it.
std::span<const std::uint8_t> LineCharacters(const LineRecord& record, std::size_t count) {
  std::span<const std::uint8_t> characters =
      std::span<const std::uint8_t>(record).first(std::min(count, record.size()));
  while (!characters.empty() && characters.back() == kvasdorn::kSpace) {
    characters = characters.first(characters.size() - 1);
  }
  return characters;
}

bool HoldsAny(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> wanted) {
  return std::any_of(bytes.begin(), bytes.end(), [&](std::uint8_t byte) {
    return std::find(wanted.begin(), wanted.end(), byte) != wanted.end();
  });
}

// The groups of 8 that the packing rule turns into text and a TAB: those that end in two
// spaces and are followed by more than nothing; the last 8 or fewer stay as they are.
std::size_t PackableGroups(std::span<const std::uint8_t> characters) {
  std::size_t groups = 0;
  for (std::size_t start = 0; characters.size() - start > kvasdorn::kTabWidth;
       start += kvasdorn::kTabWidth) {
    if (characters[start + kvasdorn::kTabWidth - 2] == kvasdorn::kSpace &&
        characters[start + kvasdorn::kTabWidth - 1] == kvasdorn::kSpace) {
      ++groups;
    }
  }
  return groups;
}

// A line's text with each TAB turned back into the spaces up to the next multiple of 8.
std::vector<std::uint8_t> Expanded(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> expanded;
  for (const std::uint8_t byte : text) {
    if (byte != kvasdorn::kTab) {
      expanded.push_back(byte);
      continue;
    }
    do {
      expanded.push_back(kvasdorn::kSpace);
    } while (expanded.size() % kvasdorn::kTabWidth != 0);
  }
  return expanded;
}

void CheckLine(const LineRecord& record, std::size_t count, bool after_line,
               kvasdorn::LineEnds ends) {
  const kvasdorn::LineBytes line = kvasdorn::FormatLine(record, count, after_line, ends);
  const std::span<const std::uint8_t> bytes = line.View();
  FUZZ_CHECK(bytes.size() <= kMostLineBytes);
  const std::size_t line_end_bytes = after_line ? 2 : 1;
  FUZZ_CHECK(bytes.size() >= line_end_bytes);
  FUZZ_CHECK(bytes.back() ==
             (ends == kvasdorn::LineEnds::Dos ? kvasdorn::kCarriageReturn : kvasdorn::kLineFeed));
  if (after_line) FUZZ_CHECK(bytes.front() == kvasdorn::kLineFeed);

  const std::span<const std::uint8_t> text =
      bytes.subspan(after_line ? 1 : 0, bytes.size() - line_end_bytes);
  const std::span<const std::uint8_t> characters = LineCharacters(record, count);
  FUZZ_CHECK(text.empty() || text.back() != kvasdorn::kSpace);
  FUZZ_CHECK(text.size() <= characters.size());

  if (HoldsAny(characters, {kvasdorn::kApostrophe, kvasdorn::kDoubleQuote})) {
    FUZZ_CHECK(std::equal(text.begin(), text.end(), characters.begin(), characters.end()));
  } else if (!HoldsAny(characters, {kvasdorn::kTab})) {
    // Packing only ever stands a TAB for spaces that end a group of 8.
    const std::vector<std::uint8_t> expanded = Expanded(text);
    FUZZ_CHECK(std::equal(expanded.begin(), expanded.end(), characters.begin(), characters.end()));
    FUZZ_CHECK(static_cast<std::size_t>(std::count(text.begin(), text.end(), kvasdorn::kTab)) ==
               PackableGroups(characters));
  }
}

// CR, TAB and 0x1A would each read back as something else: a line end, spaces, the end of
// the file. LF and FF need no such care: the reader gives them a meaning only straight
// after a CR, and with no CR in the records every CR in the file is the writer's own, which
// the next line's LF or the end mark follows.
LineRecord WithoutSpecialBytes(LineRecord record) {
  for (std::uint8_t& byte : record) {
    if (byte == kvasdorn::kCarriageReturn || byte == kvasdorn::kTab || byte == kvasdorn::kEndMark) {
      byte = static_cast<std::uint8_t>(byte ^ 0x40);  // 'M', 'I', 'Z'
    }
  }
  return record;
}

// What reading the line back has to give: the written characters, then spaces.
LineRecord AsWritten(const LineRecord& record, std::size_t count) {
  LineRecord written;
  written.fill(kvasdorn::kSpace);
  const std::span<const std::uint8_t> characters = LineCharacters(record, count);
  std::copy(characters.begin(), characters.end(), written.begin());
  return written;
}

void CheckRoundTrip(const std::vector<LineRecord>& records, std::size_t count) {
  std::vector<std::uint8_t> file;
  for (std::size_t index = 0; index < records.size(); ++index) {
    const kvasdorn::LineBytes line = kvasdorn::FormatLine(records[index], count, index > 0);
    file.insert(file.end(), line.View().begin(), line.View().end());
  }
  file.push_back(kvasdorn::kEndMark);  // what closing the file adds

  kvasdorn::SpanSource source(file);
  LineRecord read;
  for (const LineRecord& record : records) {
    FUZZ_CHECK(kvasdorn::ReadLine(source, read) == kvasdorn::LineResult::Line);
    FUZZ_CHECK(read == AsWritten(record, count));
  }
  FUZZ_CHECK(kvasdorn::ReadLine(source, read) == kvasdorn::LineResult::EndOfFile);
  FUZZ_CHECK(source.Taken() == file.size() - 1);
}

// LF line ends read back by the reader of LF line ends, with no end mark: an LF in a
// record would end its line there, so the records go without them too.
void CheckLineFeedRoundTrip(const std::vector<LineRecord>& records, std::size_t count) {
  std::vector<std::uint8_t> file;
  for (const LineRecord& record : records) {
    const kvasdorn::LineBytes line =
        kvasdorn::FormatLine(record, count, false, kvasdorn::LineEnds::LineFeed);
    file.insert(file.end(), line.View().begin(), line.View().end());
  }
  kvasdorn::SpanSource source(file);
  LineRecord read;
  for (const LineRecord& record : records) {
    FUZZ_CHECK(kvasdorn::ReadLine<kvasdorn::LineEnds::LineFeed>(source, read) ==
               kvasdorn::LineResult::Line);
    FUZZ_CHECK(read == AsWritten(record, count));
  }
  FUZZ_CHECK(kvasdorn::ReadLine<kvasdorn::LineEnds::LineFeed>(source, read) ==
             kvasdorn::LineResult::EndOfFile);
  FUZZ_CHECK(source.Taken() == file.size());
}

LineRecord WithoutLineFeeds(LineRecord record) {
  for (std::uint8_t& byte : record) {
    if (byte == kvasdorn::kLineFeed) byte = static_cast<std::uint8_t>(byte ^ 0x40);  // 'J'
  }
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0];  // up to 255: more than 76 counts as 76
  const std::vector<LineRecord> records = RecordsOf({data + 1, size - 1});

  for (std::size_t index = 0; index < records.size(); ++index) {
    CheckLine(records[index], count, index > 0, kvasdorn::LineEnds::Dos);
    CheckLine(records[index], count, false, kvasdorn::LineEnds::LineFeed);
  }

  std::vector<LineRecord> plain;
  plain.reserve(records.size());
  for (const LineRecord& record : records) plain.push_back(WithoutSpecialBytes(record));
  CheckRoundTrip(plain, count);
  for (LineRecord& record : plain) record = WithoutLineFeeds(record);
  CheckLineFeedRoundTrip(plain, count);
  return 0;
}
