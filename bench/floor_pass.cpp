// The benchmark's floor for the rewriting pass: the door file's line rules done as
// plainly as they go, with the same 1 KiB read and write calls the program makes, and
// nothing else. Lines are cut at 76 characters, TABs expanded to multiples of 8, CR with
// an LF or FF after it ends a line, the end mark ends the file; line 20 becomes 9600
// unless it is a known speed; written back with trailing spaces dropped, groups of 8
// ending in two spaces packed into a TAB (not in lines with quotes, never the last
// group), CR LF between lines and CR and the end mark after the last.
//
// A line keeps its length instead of being padded to 76 spaces: the columns past it are
// spaces by definition. The bytes that stop a run of plain characters are found with a
// table, so a short line costs a few steps, not a pass over a whole record.
//
//   floor_pass DOOR_FILE OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kBlock = 1024;
constexpr std::size_t kRecord = 76;
constexpr std::uint8_t kEndMark = 0x1A;

// The bytes that end a run of characters stored as they are.
constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> stops{};
  stops['\r'] = stops['\t'] = stops[kEndMark] = true;
  return stops;
}();

// A call to memcpy costs more than a copy of a few bytes: up to 16 go as two moves of a
// fixed size that may overlap.
template <typename Word>
void HeadAndTail(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  Word head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

void Copy(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  if (count > 16) {
    std::memcpy(to, from, count);
  } else if (count >= 8) {
    HeadAndTail<std::uint64_t>(to, from, count);
  } else if (count >= 4) {
    HeadAndTail<std::uint32_t>(to, from, count);
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

struct Output {
  int file;
  std::uint8_t block[kBlock];
  std::size_t used = 0;
  bool failed = false;
  void Put(std::uint8_t byte) {
    if (used == kBlock) Flush();
    block[used++] = byte;
  }
  void Put(const std::uint8_t* bytes, std::size_t count) {
    if (kBlock - used >= count) {
      Copy(block + used, bytes, count);
      used += count;
      return;
    }
    for (std::size_t at = 0; at < count; ++at) Put(bytes[at]);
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
  // Makes sure a byte is at `at`; false at the end of the file.
  bool More() {
    if (at < valid) return true;
    const ssize_t got = read(file, block, kBlock);
    at = 0;
    valid = got > 0 ? static_cast<std::size_t>(got) : 0;
    return valid > 0;
  }
};

// Reads one line's characters into `record` and its length into `length`; false at the
// end of the file.
bool ReadRecord(Input& in, std::uint8_t* record, std::size_t& length) {
  if (!in.More() || in.block[in.at] == kEndMark) return false;
  std::size_t column = 0;
  while (in.More()) {
    std::size_t end = in.at;
    while (end < in.valid && !kStops[in.block[end]]) ++end;
    const std::size_t room = kRecord - column;
    const std::size_t run = end - in.at;
    const std::size_t stored = run < room ? run : room;
    Copy(record + column, in.block + in.at, stored);
    column += stored;
    in.at = end;
    if (end == in.valid) continue;
    const std::uint8_t stop = in.block[in.at];
    if (stop == kEndMark) break;
    ++in.at;
    if (stop == '\t') {
      std::size_t next = (column / 8 + 1) * 8;
      if (next > kRecord) next = kRecord;
      std::memset(record + column, ' ', next - column);
      column = next;
      continue;
    }
    if (in.More() && (in.block[in.at] == '\n' || in.block[in.at] == '\f')) ++in.at;
    break;
  }
  length = column;
  return true;
}

void WriteRecord(Output& out, const std::uint8_t* record, std::size_t length, bool after_line) {
  std::uint8_t line[kRecord + 2];
  std::size_t size = 0;
  if (after_line) line[size++] = '\n';
  while (length > 0 && record[length - 1] == ' ') --length;
  std::size_t at = 0;
  if (length > 8 && !std::memchr(record, '\'', length) && !std::memchr(record, '"', length)) {
    for (; length - at > 8; at += 8) {
      if (record[at + 6] == ' ' && record[at + 7] == ' ') {
        std::size_t group = 8;
        while (group > 0 && record[at + group - 1] == ' ') --group;
        Copy(line + size, record + at, group);
        size += group;
        line[size++] = '\t';
      } else {
        std::memcpy(line + size, record + at, 8);
        size += 8;
      }
    }
  }
  Copy(line + size, record + at, length - at);
  size += length - at;
  line[size++] = '\r';
  out.Put(line, size);
}

// The columns past `length` are spaces, so a speed matches when the line holds it and
// nothing but spaces after it.
bool IsKnownSpeed(const std::uint8_t* record, std::size_t length) {
  while (length > 0 && record[length - 1] == ' ') --length;
  for (std::string_view speed : {"300", "1200", "2400", "4800", "9600", "KB"}) {
    if (length == speed.size() && std::memcmp(record, speed.data(), length) == 0) return true;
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
    if (line == 20 && !IsKnownSpeed(record, length)) {
      std::memcpy(record, "9600", 4);
      length = 4;
    }
    WriteRecord(out, record, length, line > 1);
  }
  out.Put(kEndMark);
  out.Flush();
  return out.failed || close(out.file) != 0 ? 1 : 0;
}
