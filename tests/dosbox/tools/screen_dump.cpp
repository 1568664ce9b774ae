// SCRDUMP FILE: writes what the text screen shows into FILE, for the DOSBox tests to read
// back on the build machine: the 80x25 cells at B800:0000 (character, attribute), then
// the cursor's row and column.
#include <array>
#include <cstdint>

#include "dos/native/native_host.h"

namespace {

using kvasdorn::dos::native::NearOffset;
using kvasdorn::dos::native::OwnRegisters;
using kvasdorn::dos::native::Registers;

constexpr std::uint16_t kScreenSegment = 0xB800;
constexpr std::size_t kScreenBytes = 80 * 25 * 2;
constexpr std::size_t kLongestName = 80;

// The first word of the command tail, ended by a zero byte.
std::array<char, kLongestName + 1> FileNameFromTail() {
  const auto* tail = reinterpret_cast<const char*>(std::uintptr_t{0x81});
  std::array<char, kLongestName + 1> name{};
  std::size_t at = 0;
  while (*tail == ' ') ++tail;
  while (at < kLongestName && *tail != ' ' && *tail != '\r') name[at++] = *tail++;
  return name;
}

}  // namespace

int main(int, char**) {
  std::array<std::uint8_t, kScreenBytes + 2> dump{};
  kvasdorn_far_copy_in(kScreenSegment, 0, dump.data(), kScreenBytes);
  Registers cursor = OwnRegisters(0x0300);
  kvasdorn_int10(&cursor);
  dump[kScreenBytes] = static_cast<std::uint8_t>(cursor.edx >> 8);
  dump[kScreenBytes + 1] = static_cast<std::uint8_t>(cursor.edx);

  const std::array<char, kLongestName + 1> name = FileNameFromTail();
  Registers create = OwnRegisters(0x3C00);
  create.edx = NearOffset(name.data());
  kvasdorn_int21(&create);
  if (create.carry) return 1;
  Registers write = OwnRegisters(0x4000);
  write.ebx = create.eax & 0xFFFF;
  write.ecx = dump.size();
  write.edx = NearOffset(dump.data());
  kvasdorn_int21(&write);
  Registers close = OwnRegisters(0x3E00);
  close.ebx = create.eax & 0xFFFF;
  kvasdorn_int21(&close);
  return write.carry ? 1 : 0;
}
