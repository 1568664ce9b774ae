// Reading the screen dumps and drawing the screen that the tests expect.
#include "dosbox/dosbox_screen.h"

#include <regex>
#include <stdexcept>

namespace kvasdorn::dosbox {
namespace {

constexpr std::size_t kCellBytes = 2;

ScreenDump ClearedScreen(int rows) {
  ScreenDump screen;
  screen.rows.assign(static_cast<std::size_t>(rows), std::string(kColumns, ' '));
  screen.attributes.assign(static_cast<std::size_t>(rows) * kColumns, kNormalAttribute);
  return screen;
}

}  // namespace

ScreenDump ParseScreenDump(std::string_view bytes, int rows) {
  const std::size_t dump_bytes = static_cast<std::size_t>(rows) * kColumns * kCellBytes + 2;
  if (bytes.size() != dump_bytes) {
    throw std::runtime_error("a screen dump of " + std::to_string(bytes.size()) + " bytes");
  }
  ScreenDump screen = ClearedScreen(rows);
  for (int cell = 0; cell < rows * kColumns; ++cell) {
    screen.rows[cell / kColumns][cell % kColumns] = bytes[cell * kCellBytes];
    screen.attributes[cell] = static_cast<std::uint8_t>(bytes[cell * kCellBytes + 1]);
  }
  screen.cursor_row = static_cast<std::uint8_t>(bytes[dump_bytes - 2]);
  screen.cursor_column = static_cast<std::uint8_t>(bytes[dump_bytes - 1]);
  return screen;
}

ScreenDump Teletype(std::string_view bytes, int rows) {
  ScreenDump screen = ClearedScreen(rows);
  int& row = screen.cursor_row;
  int& column = screen.cursor_column;
  for (const char byte : bytes) {
    if (byte == '\r') {
      column = 0;
    } else if (byte == '\n') {
      ++row;
    } else {
      screen.rows.at(row).at(column) = byte;
      if (++column == kColumns) column = 0, ++row;
    }
  }
  return screen;
}

std::string MaskOffset(std::string text) {
  static const std::regex kOffset("offset [0-9A-F]{4} in segment");
  return std::regex_replace(text, kOffset, "offset XXXX in segment");
}

ScreenDump MaskOffsets(ScreenDump screen) {
  for (std::string& row : screen.rows) row = MaskOffset(row);
  return screen;
}

}  // namespace kvasdorn::dosbox
