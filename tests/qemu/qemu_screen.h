// The text screen as the SCREEN tool writes it, whatever its size, and the screen that a
// stream of console bytes should leave on it, for comparing the two.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::qemu {

struct Screen {
  int rows = 25;
  int columns = 80;
  std::vector<std::string> text;  // `rows` rows of `columns` characters
  std::vector<std::uint8_t> attributes;
  int cursor_row = 0;
  int cursor_column = 0;
};

// Throws std::runtime_error when the dump has not the size its own header gives.
Screen ParseScreen(std::string_view bytes);

// What a teletype makes of `bytes` on a cleared screen of that size, starting on `row`:
// CR to the first column, LF to the next row, the whole screen scrolled up below its
// last, every other byte a character; the cursor where the bytes end.
Screen Teletype(std::string_view bytes, int rows = 25, int columns = 80, int row = 0);

// The screen's rows with their trailing blanks taken off, the empty ones at the end
// dropped: what it shows, for messages.
std::string Shown(const Screen& screen);

}  // namespace kvasdorn::qemu
