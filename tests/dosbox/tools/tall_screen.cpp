// TALL 50: the VGA's 8x8 font (80x50), the screen blank but for "T" and "U" at the start
// of its first two rows, the cursor at the start of the bottom row. TALL FILE: writes the
// 80x50 cells (character, attribute) and the cursor's row and column into FILE, then
// sets 80x25 again (mode 3), so that the DOSBox tests see a message on a tall screen.
#include "tool_file.h"

namespace {

using kvasdorn::dos::native::OwnRegisters;
using kvasdorn::dos::native::Registers;

constexpr std::uint16_t kScreenSegment = 0xB800;
constexpr std::uint8_t kRows = 50;
constexpr std::uint8_t kColumns = 80;
constexpr std::size_t kCells = kRows * kColumns;
constexpr std::uint16_t kBlankCell = 0x0720;

void MakeTall() {
  Registers font = OwnRegisters(0x1112);
  kvasdorn_int10(&font);
  for (std::size_t cell = 0; cell < kCells; ++cell) {
    kvasdorn_far_poke16(kScreenSegment, cell * 2, kBlankCell);
  }
  kvasdorn_far_poke16(kScreenSegment, 0, 0x0700 | 'T');
  kvasdorn_far_poke16(kScreenSegment, kColumns * 2, 0x0700 | 'U');
  Registers cursor = OwnRegisters(0x0200);
  cursor.edx = std::uint32_t{kRows - 1} << 8;
  kvasdorn_int10(&cursor);
}

bool DumpAndRestore(const kvasdorn::dosbox_tools::FileName& name) {
  std::array<std::uint8_t, kCells * 2 + 2> dump{};
  kvasdorn_far_copy_in(kScreenSegment, 0, dump.data(), kCells * 2);
  Registers cursor = OwnRegisters(0x0300);
  kvasdorn_int10(&cursor);
  dump[kCells * 2] = static_cast<std::uint8_t>(cursor.edx >> 8);
  dump[kCells * 2 + 1] = static_cast<std::uint8_t>(cursor.edx);
  const bool written = kvasdorn::dosbox_tools::WriteWholeFile(name, dump);
  Registers mode = OwnRegisters(0x0003);
  kvasdorn_int10(&mode);
  return written;
}

}  // namespace

int main(int, char**) {
  const kvasdorn::dosbox_tools::FileName name = kvasdorn::dosbox_tools::FileNameFromTail();
  if (name[0] == '5' && name[1] == '0' && name[2] == '\0') {
    MakeTall();
    return 0;
  }
  return DumpAndRestore(name) ? 0 : 1;
}
