// Drawing message bytes on the text screen at the cursor, the way a terminal would show
// them: wrap at the row's end, CR to column 0, LF down a row, scrolling at the bottom.
#pragma once

#include <cstdint>
#include <span>

#include "dos/dos.h"
#include "process/console_state.h"

namespace kvasdorn {

// Draws into screen memory or through the BIOS, as the console state's method says.
void DrawOnScreen(dos::Dos& dos, ConsoleState& console, std::span<const std::uint8_t> bytes);

}  // namespace kvasdorn
