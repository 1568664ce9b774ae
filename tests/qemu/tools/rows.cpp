// ROWS 50 R: the 8x8 font, so that a VGA text screen has 50 rows, cleared, with the cursor
// on row R. ROWS 25: back to the 80x25 text mode.
#include "qemu_tool.h"

namespace {
constexpr std::uint16_t kTextMode = 0x0003;
constexpr std::uint16_t kLoadFont8x8 = 0x1112;
constexpr std::uint16_t kClearWindow = 0x0600;
constexpr std::uint16_t kSetCursor = 0x0200;
constexpr std::uint8_t kNormalAttribute = 0x07;
constexpr std::uint16_t kRowsLessOne = 0x84;
}  // namespace

int main(int, char**) {
  using namespace kvasdorn::qemu_tools;
  using kvasdorn::dos::native::OwnRegisters;
  using kvasdorn::dos::native::Registers;
  std::string_view rest = CommandTail();
  const std::uint16_t rows = Decimal(NextWord(rest));
  const std::uint16_t cursor_row = Decimal(NextWord(rest));
  Registers mode = OwnRegisters(kTextMode);
  kvasdorn_int10(&mode);
  if (rows == 25) return 0;
  Registers font = OwnRegisters(kLoadFont8x8);
  kvasdorn_int10(&font);
  const std::uint8_t last_row = static_cast<std::uint8_t>(BiosWord(kRowsLessOne));
  Registers clear = OwnRegisters(kClearWindow);
  clear.ebx = kNormalAttribute << 8;
  clear.edx = (last_row << 8) | 79;
  kvasdorn_int10(&clear);
  Registers cursor = OwnRegisters(kSetCursor);
  cursor.edx = cursor_row << 8;
  kvasdorn_int10(&cursor);
  return last_row + 1 == rows ? 0 : 1;
}
