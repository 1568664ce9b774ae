// What the console remembers between messages of one run.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace kvasdorn {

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

}  // namespace kvasdorn
