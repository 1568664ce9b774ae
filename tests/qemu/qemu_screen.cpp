// Reading the screen dumps and drawing the screens that the tests expect.
#include "qemu/qemu_screen.h"

#include <stdexcept>

namespace kvasdorn::qemu {
namespace {

constexpr std::uint8_t kNormalAttribute = 0x07;

Screen Cleared(int rows, int columns) {
  Screen screen;
  screen.rows = rows;
  screen.columns = columns;
  screen.text.assign(rows, std::string(columns, ' '));
  screen.attributes.assign(static_cast<std::size_t>(rows) * columns, kNormalAttribute);
  return screen;
}

}  // namespace

Screen ParseScreen(std::string_view bytes) {
  if (bytes.size() < 4) throw std::runtime_error("a screen dump without its header");
  const int rows = static_cast<std::uint8_t>(bytes[0]);
  const int columns = static_cast<std::uint8_t>(bytes[1]);
  const std::size_t cells = static_cast<std::size_t>(rows) * columns;
  if (bytes.size() != cells * 2 + 4) {
    throw std::runtime_error("a screen dump of " + std::to_string(bytes.size()) + " bytes");
  }
  Screen screen = Cleared(rows, columns);
  for (std::size_t cell = 0; cell < cells; ++cell) {
    screen.text[cell / columns][cell % columns] = bytes[2 + cell * 2];
    screen.attributes[cell] = static_cast<std::uint8_t>(bytes[3 + cell * 2]);
  }
  screen.cursor_row = static_cast<std::uint8_t>(bytes[cells * 2 + 2]);
  screen.cursor_column = static_cast<std::uint8_t>(bytes[cells * 2 + 3]);
  return screen;
}

Screen Teletype(std::string_view bytes, int rows, int columns, int row) {
  Screen screen = Cleared(rows, columns);
  screen.cursor_row = row;
  const auto next_row = [&screen] {
    if (++screen.cursor_row < screen.rows) return;
    screen.text.erase(screen.text.begin());
    screen.text.push_back(std::string(screen.columns, ' '));
    screen.cursor_row = screen.rows - 1;
  };
  for (const char byte : bytes) {
    if (byte == '\r') {
      screen.cursor_column = 0;
    } else if (byte == '\n') {
      next_row();
    } else {
      screen.text[screen.cursor_row][screen.cursor_column] = byte;
      if (++screen.cursor_column == columns) screen.cursor_column = 0, next_row();
    }
  }
  return screen;
}

std::string Shown(const Screen& screen) {
  std::string shown;
  std::size_t pending = 0;
  for (std::string row : screen.text) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (row.empty()) {
      ++pending;
      continue;
    }
    shown += std::string(pending, '\n') + row + "\n";
    pending = 0;
  }
  return shown;
}

}  // namespace kvasdorn::qemu
