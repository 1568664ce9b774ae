// CYCLES LOG TAG PROGRAM TAIL: runs PROGRAM with TAIL and adds the line "TAG CYCLES STATUS"
// to LOG: the time-stamp counter's count from just before the EXEC to just after it, in
// hexadecimal, and the program's exit status. With /LOOP N as PROGRAM it counts N
// million turns of a two-instruction loop instead (status 0), so that the clock can be
// checked against instructions known beforehand.
#include "../../tests/qemu/tools/qemu_tool.h"
#include "dos/host.h"

namespace {

constexpr std::uint32_t kTurnsPerCount = 1000000;
constexpr std::size_t kHexDigits = 16;
constexpr std::size_t kLongestLine = 64;
constexpr std::uint8_t kStartFailed = 255;
constexpr std::string_view kLoop = "/LOOP";

std::uint64_t TimeStamp() {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  asm volatile("rdtsc" : "=a"(low), "=d"(high));
  return (std::uint64_t{high} << 32) | low;
}

// Two instructions a turn: the count is what the clock must read, within the few
// instructions around it.
std::uint64_t TimeLoop(std::uint32_t turns) {
  const std::uint64_t start = TimeStamp();
  // No turns at all is the clock's own cost; the loop would take 2^32 of them.
  if (turns != 0)
    asm volatile(
        "1:\n\t"
        "decl %0\n\t"
        "jnz 1b"
        : "+c"(turns)
        :
        : "cc");
  return TimeStamp() - start;
}

std::uint64_t TimeProgram(kvasdorn::dos::Dos& host, std::string_view program, std::string_view rest,
                          std::uint16_t& status) {
  const kvasdorn::qemu_tools::ExecTail tail = kvasdorn::qemu_tools::ExecTailOf(rest);
  kvasdorn::dos::ExecParameterBlock block;
  block.command_tail = tail.View();
  const std::uint64_t start = TimeStamp();
  const std::uint16_t error = host.Execute(program, block);
  const std::uint64_t cycles = TimeStamp() - start;
  status = error != 0 ? kStartFailed : host.GetChildReturnCode() & 0xFF;
  return cycles;
}

void AppendLine(kvasdorn::dos::Dos& host, std::string_view log, std::string_view line) {
  auto file = host.OpenFile(log, kvasdorn::dos::kWriteAccess);
  if (file.error != 0) file = host.CreateFile(log, 0);
  if (file.error != 0) host.Terminate(kStartFailed);
  if (host.SeekFileEnd(file.value).Failed()) host.Terminate(kStartFailed);
  const auto written =
      host.WriteFile(file.value, {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
  static_cast<void>(host.CloseFile(file.value));  // the write's count tells whether it went
  if (written.error != 0 || written.value != line.size()) host.Terminate(kStartFailed);
}

void Cycles(kvasdorn::dos::Dos& host) {
  using namespace kvasdorn::qemu_tools;
  std::string_view rest = CommandTail();
  const std::string_view log = NextWord(rest);
  const std::string_view tag = NextWord(rest);
  const std::string_view program = NextWord(rest);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  static_cast<void>(host.ResizeProgramBlock());  // refused, the start fails and says so
  std::uint16_t status = 0;
  const std::uint64_t cycles =
      program == kLoop ? TimeLoop(static_cast<std::uint32_t>(Decimal(rest)) * kTurnsPerCount)
                       : TimeProgram(host, program, rest, status);

  std::array<char, kLongestLine> line{};
  std::size_t size = 0;
  for (std::size_t at = 0; at < tag.size() && size < kLongestLine - kHexDigits - 8; ++at)
    line[size++] = tag[at];
  line[size++] = ' ';
  // By halves: a 64-bit shift by a count not known at compile time is a library call
  // under -Oz, and the runtime has none.
  const std::array<std::uint32_t, 2> halves = {static_cast<std::uint32_t>(cycles),
                                               static_cast<std::uint32_t>(cycles >> 32)};
  for (std::size_t digit = kHexDigits; digit-- > 0;)
    line[size++] = "0123456789ABCDEF"[(halves[digit / 8] >> (digit % 8 * 4)) & 0xF];
  line[size++] = ' ';
  line[size++] = static_cast<char>('0' + status / 100);
  line[size++] = static_cast<char>('0' + status / 10 % 10);
  line[size++] = static_cast<char>('0' + status % 10);
  line[size++] = '\r';
  line[size++] = '\n';
  AppendLine(host, log, {line.data(), size});
  host.Terminate(static_cast<std::uint8_t>(status));
}

}  // namespace

int main(int argc, char** argv) { return kvasdorn::dos::RunOnHost(argc, argv, Cycles); }
