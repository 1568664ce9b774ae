// What the real-DOS tests' own DOS tools share beyond the DOSBox tools' helpers: the
// words of the command tail, the tail an EXEC hands a child, numbers, the machine's ports
// and the BIOS data area.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "../../dosbox/tools/tool_file.h"
#include "dos/dos.h"

namespace kvasdorn::qemu_tools {

using dos::native::kBiosDataSegment;
inline constexpr std::uint16_t kKeyboardHead = 0x1A;
inline constexpr std::uint16_t kKeyboardTail = 0x1C;
inline constexpr std::uint16_t kTimerTicks = 0x6C;
// A memory control block's size word, in the paragraph before its block; and KiB in
// paragraphs.
inline constexpr std::uint16_t kBlockSizeInArena = 3;
inline constexpr std::uint16_t kParagraphsPerKib = 64;
// QEMU's debug console: every byte written to it reaches the test on the build machine.
inline constexpr std::uint16_t kDebugConsolePort = 0xE9;

// The command tail as DOS left it in the PSP, without its CR.
inline std::string_view CommandTail() {
  const auto* tail = reinterpret_cast<const char*>(std::uintptr_t{dos::native::kPspCommandTail});
  std::size_t length =
      *reinterpret_cast<const std::uint8_t*>(std::uintptr_t{dos::native::kPspTailLength});
  std::string_view text(tail, length);
  const std::size_t end = text.find('\r');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// The command tail an EXEC hands a child: the count byte, at most 126 characters of
// `text`, the CR.
inline constexpr std::size_t kLongestExecTail = 126;
struct ExecTail {
  std::array<std::uint8_t, kLongestExecTail + 2> bytes{};
  std::size_t size = 0;
  std::span<const std::uint8_t> View() const { return {bytes.data(), size}; }
};
inline ExecTail ExecTailOf(std::string_view text) {
  ExecTail tail;
  const std::size_t length = text.size() < kLongestExecTail ? text.size() : kLongestExecTail;
  tail.bytes[0] = static_cast<std::uint8_t>(length);
  for (std::size_t at = 0; at < length; ++at)
    tail.bytes[at + 1] = static_cast<std::uint8_t>(text[at]);
  tail.bytes[length + 1] = '\r';
  tail.size = length + 2;
  return tail;
}

// The next blank-separated word of `rest`, taken off it.
inline std::string_view NextWord(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != ' ') ++end;
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

inline std::uint16_t Decimal(std::string_view word) {
  std::uint16_t value = 0;
  for (const char digit : word) {
    if (digit < '0' || digit > '9') break;
    value = static_cast<std::uint16_t>(value * 10 + (digit - '0'));
  }
  return value;
}

inline void OutByte(std::uint16_t port, std::uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline void Tell(std::string_view text) {
  for (const char byte : text) OutByte(kDebugConsolePort, static_cast<std::uint8_t>(byte));
  OutByte(kDebugConsolePort, '\n');
}

inline std::uint16_t BiosWord(std::uint16_t offset) {
  return kvasdorn_far_peek16(kBiosDataSegment, offset);
}

// A file written in pieces: created or emptied at once, closed at the end.
class OutputFile {
 public:
  explicit OutputFile(const char* name) {
    dos::native::Registers create = dos::native::OwnRegisters(0x3C00);
    create.edx = dos::native::NearOffset(name);
    kvasdorn_int21(&create);
    handle_ = create.carry ? -1 : static_cast<int>(create.eax & 0xFFFF);
  }
  ~OutputFile() {
    if (handle_ < 0) return;
    dos::native::Registers close = dos::native::OwnRegisters(0x3E00);
    close.ebx = static_cast<std::uint32_t>(handle_);
    kvasdorn_int21(&close);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Write(const void* bytes, std::size_t count) {
    if (handle_ < 0) return false;
    dos::native::Registers write = dos::native::OwnRegisters(0x4000);
    write.ebx = static_cast<std::uint32_t>(handle_);
    write.ecx = static_cast<std::uint32_t>(count);
    write.edx = dos::native::NearOffset(bytes);
    kvasdorn_int21(&write);
    return !write.carry && (write.eax & 0xFFFF) == count;
  }
  // `count` bytes from segment:offset, which may lie outside the tool's segment.
  bool WriteFar(std::uint16_t segment, std::uint16_t offset, std::size_t count) {
    std::array<std::uint8_t, 256> piece;
    for (std::size_t done = 0; done < count;) {
      const std::size_t part = count - done < piece.size() ? count - done : piece.size();
      kvasdorn_far_copy_in(segment, offset + done, piece.data(), part);
      if (!Write(piece.data(), part)) return false;
      done += part;
    }
    return true;
  }

 private:
  int handle_ = -1;
};

// The bytes of the environment block at `segment` up to and with its empty entry, as DOS
// copies it for a child; at most 32 KiB.
inline std::size_t EnvironmentBlockSize(std::uint16_t segment) {
  constexpr std::size_t kMost = 0x8000;
  for (std::size_t at = 0; at + 1 < kMost; ++at) {
    if (kvasdorn_far_peek16(segment, at) == 0) return at + 2;
  }
  return kMost;
}

// Runs `program` with `tail` in the memory the tool does not need, and ends with its exit
// status, or with 255 where DOS refused to start it.
[[noreturn]] inline void RunAndEnd(dos::Dos& host, std::string_view program, const ExecTail& tail) {
  static_cast<void>(host.ResizeProgramBlock());  // refused, the start below fails and says so
  dos::ExecParameterBlock block;
  block.command_tail = tail.View();
  if (host.Execute(program, block) != 0) host.Terminate(255);
  host.Terminate(static_cast<std::uint8_t>(host.GetChildReturnCode()));
}

// Keys typed before now are forgotten, as if never typed.
inline void ForgetTypedKeys() {
  kvasdorn_far_poke16(kBiosDataSegment, kKeyboardHead, BiosWord(kKeyboardTail));
}

}  // namespace kvasdorn::qemu_tools
