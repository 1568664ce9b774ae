// SCRDUMP FILE: writes what the text screen shows into FILE, for the DOSBox tests to read
// back on the build machine: the 80x25 cells at B800:0000 (character, attribute), then
// the cursor's row and column.
#include "tool_file.h"

namespace {

using kvasdorn::dos::native::OwnRegisters;
using kvasdorn::dos::native::Registers;

constexpr std::uint16_t kScreenSegment = 0xB800;
constexpr std::size_t kScreenBytes = 80 * 25 * 2;

}  // namespace

int main(int, char**) {
  std::array<std::uint8_t, kScreenBytes + 2> dump{};
  kvasdorn_far_copy_in(kScreenSegment, 0, dump.data(), kScreenBytes);
  Registers cursor = OwnRegisters(0x0300);
  kvasdorn_int10(&cursor);
  dump[kScreenBytes] = static_cast<std::uint8_t>(cursor.edx >> 8);
  dump[kScreenBytes + 1] = static_cast<std::uint8_t>(cursor.edx);
  return kvasdorn::dosbox_tools::WriteWholeFile(kvasdorn::dosbox_tools::FileNameFromTail(), dump)
             ? 0
             : 1;
}
