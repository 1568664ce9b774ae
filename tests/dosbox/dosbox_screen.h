// The text screen as the SCRDUMP tool writes it under DOSBox, and the screen that a
// stream of console bytes should leave on a cleared one, for comparing the two.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::dosbox {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr std::uint8_t kNormalAttribute = 0x07;

struct ScreenDump {
  std::vector<std::string> rows;  // kRows (or as many as the dump has) of kColumns characters
  std::vector<std::uint8_t> attributes;
  int cursor_row = 0;
  int cursor_column = 0;
};

// Throws std::runtime_error when the dump has not the tool's size for `rows`.
ScreenDump ParseScreenDump(std::string_view bytes, int rows = kRows);

// What a teletype makes of `bytes` on a cleared screen of `rows`: CR to the first
// column, LF to the next row, every other byte a character; the cursor where the bytes
// end.
ScreenDump Teletype(std::string_view bytes, int rows = kRows);

// The report's location varies between builds: its four digits become "XXXX" wherever a
// whole "offset XXXX in" line names them.
std::string MaskOffset(std::string text);
ScreenDump MaskOffsets(ScreenDump screen);

}  // namespace kvasdorn::dosbox
