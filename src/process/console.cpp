// Console messages: the route is chosen once per run from what standard output is.
#include "process/console.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "process/screen_drawing.h"
#include "process/termination.h"

namespace kvasdorn {
namespace {

constexpr std::uint16_t kConsoleParagraphs = 4;
constexpr std::size_t kLongestText = 1023;
constexpr std::uint8_t kRows = 25;
constexpr std::uint16_t kBlankedCells = 2000;
constexpr std::uint8_t kPlainAttribute = 0x07;
constexpr std::string_view kNotCompatible = "QV: IBM compatibility required";

bool IsTextMode(std::uint8_t mode) { return mode <= 3 || mode == 7; }

ConsoleRoute RouteOfStandardOutput(dos::Dos& dos) {
  const dos::Outcome<std::uint16_t> device = dos.GetDeviceInformation(dos::kStandardOutput);
  const std::uint16_t console_bits = dos::kDeviceIsCharacterDevice | dos::kDeviceIsStandardOutput;
  if (!device.Failed() && (device.value & console_bits) == console_bits) {
    return ConsoleRoute::Screen;
  }
  return ConsoleRoute::StandardOutput;
}

[[noreturn]] void FailIncompatibleDisplay(ProcessState& process, RequestLocation where) {
  process.dos.SetCursor({0, 0});
  process.dos.WriteCharacters(' ', kPlainAttribute, kBlankedCells);
  AbortProgram(process, kNotCompatible, nullptr, where);
}

void SetUpConsole(ProcessState& process, RequestLocation where) {
  ConsoleState& console = process.console;
  const dos::VideoMode video = process.dos.GetVideoMode();
  console.rows = kRows;
  console.columns = video.columns;
  console.attribute = kPlainAttribute;
  if (video.terminal) {
    console.method = DrawingMethod::Terminal;
  } else {
    console.method = IsTextMode(video.mode) ? DrawingMethod::ScreenMemory : DrawingMethod::Bios;
  }
  console.route = RouteOfStandardOutput(process.dos);
  console.set_up = true;
  if (console.route == ConsoleRoute::Screen && console.method == DrawingMethod::ScreenMemory) {
    const std::optional<dos::ScreenMemory> screen = process.dos.LocateScreenMemory();
    if (!screen) FailIncompatibleDisplay(process, where);
    console.screen = *screen;
    console.attribute = screen->console_attribute;
  }
}

}  // namespace

void TakeConsoleMemory(ProcessState& process, RequestLocation where) {
  const dos::Outcome<dos::MemoryBlock> block = process.dos.AllocateMemory(kConsoleParagraphs);
  if (block.Failed()) AbortProgram(process, "QV: Insufficient Memory", nullptr, where);
  std::fill(block.value.bytes.begin(), block.value.bytes.end(), std::uint8_t{0});
  process.console.memory = block.value;
  process.console.memory_taken = true;
}

void GiveBackConsoleMemory(ProcessState& process) {
  if (!process.console.memory_taken) return;
  process.console.memory_taken = false;
  process.dos.FreeMemory(process.console.memory);
}

void ShowText(ProcessState& process, std::string_view text, bool line_end, RequestLocation where) {
  if (!process.console.set_up) SetUpConsole(process, where);
  process.dos.CheckInputStatus();
  // The message and its line end go out together, from the stack.
  std::array<std::uint8_t, kLongestText + 2> buffer;
  const std::size_t length = std::min(text.size(), kLongestText);
  std::copy_n(text.begin(), length, buffer.begin());
  std::size_t used = length;
  if (line_end) {
    buffer[used++] = '\r';
    buffer[used++] = '\n';
  }
  const std::span<const std::uint8_t> output(buffer.data(), used);
  const ConsoleState& console = process.console;
  if (console.route == ConsoleRoute::StandardOutput || console.method == DrawingMethod::Terminal) {
    process.dos.WriteFile(dos::kStandardOutput, output);
    return;
  }
  DrawOnScreen(process.dos, process.console, output);
}

}  // namespace kvasdorn
