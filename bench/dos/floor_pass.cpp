// FLOORPAS DOOR_FILE OUTPUT: the DOS build of the benchmark's pass floor
// (bench/floor_pass.cpp): the same line rules done as plainly as they go, with 1 KiB
// reads and writes through DOS and nothing else, on the program's own start-up code.
#include <cstring>

#include "../../tests/qemu/tools/qemu_tool.h"
#include "dos/host.h"

namespace {

constexpr std::size_t kBlock = 1024;
constexpr std::size_t kRecord = 76;
constexpr std::uint8_t kEndMark = 0x1A;
constexpr std::uint8_t kFailed = 1;
constexpr std::uint8_t kUsage = 2;
constexpr std::string_view kKnownSpeeds[] = {"300", "1200", "2400", "4800", "9600", "KB"};

struct Output {
  kvasdorn::dos::Dos* host;
  kvasdorn::dos::Handle file;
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
    if (used == 0) return;
    const auto written = host->WriteFile(file, {block, used});
    if (written.error != 0 || written.value != used) failed = true;
    used = 0;
  }
};

struct Input {
  kvasdorn::dos::Dos* host;
  kvasdorn::dos::Handle file;
  std::uint8_t block[kBlock];
  std::size_t at = 0, valid = 0;
  // The next byte, or -1 at the end of the file.
  int Peek() {
    if (at == valid) {
      const auto got = host->ReadFile(file, {block, kBlock});
      at = 0;
      valid = got.error == 0 ? got.value : 0;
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
  for (const std::string_view speed : kKnownSpeeds) {
    bool same = std::memcmp(record, speed.data(), speed.size()) == 0;
    for (std::size_t at = speed.size(); same && at < kRecord; ++at) same = record[at] == ' ';
    if (same) return true;
  }
  return false;
}

// Static, as a .COM's stack is no place for two blocks.
Input in;
Output out;

void FloorPass(kvasdorn::dos::Dos& host) {
  using namespace kvasdorn::qemu_tools;
  std::string_view rest = CommandTail();
  const std::string_view door = NextWord(rest);
  const std::string_view output = NextWord(rest);
  if (door.empty() || output.empty()) host.Terminate(kUsage);
  const auto door_file = host.OpenFile(door, kvasdorn::dos::kReadAccess);
  const auto output_file = host.CreateFile(output, 0);
  if (door_file.error != 0 || output_file.error != 0) host.Terminate(kUsage);
  in.host = out.host = &host;
  in.file = door_file.value;
  out.file = output_file.value;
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
  static_cast<void>(host.CloseFile(in.file));  // only read: a refused close loses nothing
  host.Terminate(out.failed || host.CloseFile(out.file) != 0 ? kFailed : 0);
}

}  // namespace

int main(int argc, char** argv) { return kvasdorn::dos::RunOnHost(argc, argv, FloorPass); }
