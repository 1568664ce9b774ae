// The DOS host's console services: the BIOS video calls of INT 10h and the text screen's
// memory, which lies outside the program's segment.
#include "dos/native/native_host.h"
#include "dos/native/native_layout.h"

namespace kvasdorn::dos::native {
namespace {

constexpr std::uint16_t kCellBytes = 2;

Registers CallBios(Registers registers) {
  kvasdorn_int10(&registers);
  return registers;
}

}  // namespace

// The BIOS keeps the screen's size in its data area: the columns for every adapter, the
// rows (less one) only from the EGA on, where an 8x8 font gives 43 or 50.
VideoMode NativeHost::GetVideoMode() {
  const Registers result = CallBios(OwnRegisters(0x0F00));
  video_page_ = ByteOf(result.ebx, 8);
  columns_ = ByteOf(kvasdorn_far_peek16(kBiosDataSegment, kBiosColumns), 0);
  rows_ = ScreenRows(ByteOf(kvasdorn_far_peek16(kBiosDataSegment, kBiosLastRow), 0));
  return {ByteOf(result.eax, 0), columns_, false, rows_};
}

CursorPosition NativeHost::GetCursor() {
  Registers registers = OwnRegisters(0x0300);
  registers.ebx = std::uint32_t{video_page_} << 8;
  const Registers result = CallBios(registers);
  return {ByteOf(result.edx, 8), ByteOf(result.edx, 0)};
}

void NativeHost::SetCursor(CursorPosition position) {
  Registers registers = OwnRegisters(0x0200);
  registers.ebx = std::uint32_t{video_page_} << 8;
  registers.edx = (std::uint32_t{position.row} << 8) | position.column;
  CallBios(registers);
}

void NativeHost::WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                                 std::uint16_t count) {
  Registers registers = OwnRegisters(static_cast<std::uint16_t>(0x0900 | character));
  registers.ebx = (std::uint32_t{video_page_} << 8) | attribute;
  registers.ecx = count;
  CallBios(registers);
}

void NativeHost::ScrollUp(std::uint8_t rows, std::uint8_t attribute) {
  Registers registers = OwnRegisters(static_cast<std::uint16_t>(0x0600 | rows));
  registers.ebx = std::uint32_t{attribute} << 8;
  registers.ecx = 0;
  registers.edx = (std::uint32_t{static_cast<std::uint8_t>(rows_ - 1)} << 8) |
                  static_cast<std::uint8_t>(columns_ - 1);
  CallBios(registers);
}

std::optional<ScreenMemory> NativeHost::LocateScreenMemory() {
  const VideoMode video = GetVideoMode();
  const std::optional<std::uint16_t> segment = TextScreenSegment(video.mode);
  if (!segment || video.columns == 0) return std::nullopt;
  screen_segment_ = *segment;
  screen_offset_ = kvasdorn_far_peek16(kBiosDataSegment, kBiosPageStart);
  // The console writes in whatever attribute the screen already has at the cursor.
  const CursorPosition cursor = GetCursor();
  const ScreenCell here =
      ReadScreenCell(static_cast<std::uint16_t>(cursor.row * video.columns + cursor.column));
  return ScreenMemory{here.attribute};
}

ScreenCell NativeHost::ReadScreenCell(std::uint16_t index) {
  const std::uint16_t cell = kvasdorn_far_peek16(
      screen_segment_, static_cast<std::uint16_t>(screen_offset_ + index * kCellBytes));
  return {ByteOf(cell, 0), ByteOf(cell, 8)};
}

void NativeHost::WriteScreenCell(std::uint16_t index, ScreenCell cell) {
  kvasdorn_far_poke16(screen_segment_,
                      static_cast<std::uint16_t>(screen_offset_ + index * kCellBytes),
                      (std::uint32_t{cell.attribute} << 8) | cell.character);
}

}  // namespace kvasdorn::dos::native
