// The benchmark's floor for the rewriting pass: the door file's line rules done as
// plainly as they go, with the same 1 KiB read and write calls the program makes, and
// nothing else. Lines are cut at 76 characters, TABs expanded to multiples of 8, CR with
// an LF or FF after it ends a line, the end mark ends the file; line 20 becomes 9600
// unless it is a known speed; written back with trailing spaces dropped, groups of 8
// ending in two spaces packed into a TAB (not in lines with quotes, never the last
// group), CR LF between lines and CR and the end mark after the last.
//
//   floor_pass DOOR_FILE OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kBlock = 1024;
constexpr std::size_t kRecord = 76;
constexpr std::uint8_t kEndMark = 0x1A;

struct Output {
  int file;
  std::uint8_t block[kBlock];
  std::size_t used = 0;
  bool failed = false;
  void Put(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
      if (used == kBlock) Flush();
      const std::size_t room = kBlock - used < count ? kBlock - used : count;
      std::memcpy(block + used, bytes, room);
      used += room;
      bytes += room;
      count -= room;
    }
  }
  void Flush() {
    if (used > 0 && write(file, block, used) != static_cast<ssize_t>(used)) failed = true;
    used = 0;
  }
};

struct Input {
  int file;
  std::uint8_t block[kBlock];
  std::size_t at = 0, valid = 0;
  // The next byte, or -1 at the end of the file.
  int Peek() {
    if (at == valid) {
      const ssize_t got = read(file, block, kBlock);
      at = 0;
      valid = got > 0 ? static_cast<std::size_t>(got) : 0;
      if (valid == 0) return -1;
    }
    return block[at];
  }
};

// Reads one line into `record` (padded with spaces); false at the end of the file.
bool ReadRecord(Input& in, std::uint8_t* record, std::size_t& length) {
  int byte = in.Peek();
  if (byte < 0 || byte == kEndMark) return false;
  std::memset(record, ' ', kRecord);
  std::size_t column = 0;
  while ((byte = in.Peek()) >= 0) {
    if (byte == kEndMark) break;
    ++in.at;
    if (byte == '\r') {
      const int next = in.Peek();
      if (next == '\n' || next == '\f') ++in.at;
      break;
    }
    if (byte == '\t') {
      column = (column / 8 + 1) * 8;
      if (column > kRecord) column = kRecord;
    } else if (column < kRecord) {
      record[column++] = static_cast<std::uint8_t>(byte);
    }
  }
  length = column;
  return true;
}

void WriteRecord(Output& out, const std::uint8_t* record, std::size_t length, bool after_line) {
  std::uint8_t line[kRecord + 2];
  std::size_t size = 0;
  if (after_line) line[size++] = '\n';
  while (length > 0 && record[length - 1] == ' ') --length;
  const bool quoted = std::memchr(record, '\'', length) || std::memchr(record, '"', length);
  std::size_t at = 0;
  for (; !quoted && length - at > 8; at += 8) {
    std::size_t group = 8;
    if (record[at + 6] == ' ' && record[at + 7] == ' ') {
      while (group > 0 && record[at + group - 1] == ' ') --group;
      std::memcpy(line + size, record + at, group);
      size += group;
      line[size++] = '\t';
    } else {
      std::memcpy(line + size, record + at, group);
      size += group;
    }
  }
  std::memcpy(line + size, record + at, length - at);
  size += length - at;
  line[size++] = '\r';
  out.Put(line, size);
}

bool IsKnownSpeed(const std::uint8_t* record) {
  for (std::string_view speed : {"300", "1200", "2400", "4800", "9600", "KB"}) {
    bool same = std::memcmp(record, speed.data(), speed.size()) == 0;
    for (std::size_t at = speed.size(); same && at < kRecord; ++at) same = record[at] == ' ';
    if (same) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  static Input in;
  static Output out;
  in.file = open(argv[1], O_RDONLY);
  out.file = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in.file < 0 || out.file < 0) return 2;
  std::uint8_t record[kRecord];
  std::size_t length = 0;
  for (long line = 1; ReadRecord(in, record, length); ++line) {
    if (line == 20 && !IsKnownSpeed(record)) {
      std::memset(record, ' ', kRecord);
      std::memcpy(record, "9600", 4);
      length = 4;
    }
    WriteRecord(out, record, length, line > 1);
  }
  out.Put(&kEndMark, 1);
  out.Flush();
  return out.failed || close(out.file) != 0 ? 1 : 0;
}
