// The simulated PC's display: the video mode, a text screen of 25 rows (or as many as a
// test sets) of cells with attributes and a cursor, or no compatible display at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace kvasdorn::sim {

class SimScreen {
 public:
  SimScreen() { SetMode(3, 80); }

  // Clears the screen to blanks in `attribute` and puts the cursor home. `rows` as an
  // EGA or VGA with an 8x8 font has them: 43 or 50.
  void SetMode(std::uint8_t mode, std::uint8_t columns, std::uint8_t attribute = 0x07,
               std::uint8_t rows = 25);
  void SetCompatible(bool compatible) { compatible_ = compatible; }
  void SetTerminal(bool terminal) { terminal_ = terminal; }
  void SetConsoleAttribute(std::uint8_t attribute) { console_attribute_ = attribute; }
  void Fill(char character, std::uint8_t attribute);

  std::uint8_t Mode() const { return mode_; }
  std::uint8_t Columns() const { return columns_; }
  std::uint8_t Rows() const { return rows_; }
  bool Compatible() const { return compatible_; }
  bool Terminal() const { return terminal_; }
  std::uint8_t ConsoleAttribute() const { return console_attribute_; }

  dos::CursorPosition Cursor() const { return cursor_; }
  void SetCursor(dos::CursorPosition position) { cursor_ = position; }
  dos::ScreenCell& Cell(int row, int column);
  std::string Row(int row) const;  // the row's characters
  std::vector<dos::ScreenCell>& Cells() { return cells_; }

  // The BIOS services.
  void WriteCharacters(std::uint8_t character, std::uint8_t attribute, std::uint16_t count);
  void ScrollUp(std::uint8_t rows, std::uint8_t attribute);

 private:
  std::uint8_t mode_ = 3;
  std::uint8_t columns_ = 80;
  std::uint8_t rows_ = 25;
  bool compatible_ = true;
  bool terminal_ = false;
  std::uint8_t console_attribute_ = 0x07;
  dos::CursorPosition cursor_;
  std::vector<dos::ScreenCell> cells_;
};

}  // namespace kvasdorn::sim
