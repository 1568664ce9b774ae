// SCREEN FILE: writes the whole text screen into FILE, whatever its size: its rows and
// columns as the BIOS keeps them, the cells at B800:0000 (character, attribute), then the
// cursor's row and column.
#include "qemu_tool.h"

namespace {
constexpr std::uint16_t kScreenSegment = 0xB800;
constexpr std::uint16_t kColumns = 0x4A;
constexpr std::uint16_t kRowsLessOne = 0x84;
constexpr std::size_t kMostCells = 80 * 50;
constexpr std::uint16_t kStandardRows = 25;
}  // namespace

int main(int, char**) {
  using namespace kvasdorn::qemu_tools;
  std::array<std::uint8_t, kMostCells * 2 + 4> dump{};
  const std::uint8_t rows_less_one = static_cast<std::uint8_t>(BiosWord(kRowsLessOne));
  std::uint16_t rows = rows_less_one == 0 ? kStandardRows : rows_less_one + 1;
  const std::uint16_t columns = BiosWord(kColumns);
  if (std::size_t{rows} * columns > kMostCells) rows = kMostCells / columns;
  const std::size_t bytes = std::size_t{rows} * columns * 2;
  dump[0] = static_cast<std::uint8_t>(rows);
  dump[1] = static_cast<std::uint8_t>(columns);
  kvasdorn_far_copy_in(kScreenSegment, 0, dump.data() + 2, bytes);
  kvasdorn::dos::native::Registers cursor = kvasdorn::dos::native::OwnRegisters(0x0300);
  kvasdorn_int10(&cursor);
  dump[bytes + 2] = static_cast<std::uint8_t>(cursor.edx >> 8);
  dump[bytes + 3] = static_cast<std::uint8_t>(cursor.edx);
  return kvasdorn::dosbox_tools::WriteWholeFile(kvasdorn::dosbox_tools::FileNameFromTail(),
                                                {dump.data(), bytes + 4})
             ? 0
             : 1;
}
