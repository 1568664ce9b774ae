// Console messages: one text shown as one line, on the screen or on standard output,
// and what the console remembers between messages of one run. On the screen the bytes
// are drawn at the cursor the way a terminal shows them: wrap at the row's end, CR to
// column 0, LF down a row, scrolling at the bottom.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos.h"
#include "process/request_location.h"

namespace kvasdorn {

struct ProcessState;

enum class ConsoleRoute { Screen, StandardOutput };
enum class DrawingMethod { ScreenMemory, Bios, Terminal };

struct ConsoleState {
  dos::MemoryBlock memory;  // taken at start-up, given back by the stop
  bool memory_taken = false;
  bool set_up = false;
  ConsoleRoute route = ConsoleRoute::StandardOutput;
  DrawingMethod method = DrawingMethod::Bios;
  std::uint8_t rows = 25;
  std::uint8_t columns = 80;
  std::uint8_t attribute = 0x07;
  dos::ScreenMemory screen;
};

// Takes the console state's memory block at start-up.
void TakeConsoleMemory(ProcessState& process, RequestLocation where);
// Gives it back; part of the stop.
void GiveBackConsoleMemory(ProcessState& process);

void ShowText(ProcessState& process, std::string_view text, bool line_end, RequestLocation where);

}  // namespace kvasdorn
