// Console messages: the route is chosen once per run from what standard output is; the
// screen route draws into screen memory or through the BIOS video services.
#include "process/console.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "dos/dos_text.h"
#include "dos/fatal_end.h"
#include "process/process_state.h"
#include "process/termination.h"

namespace kvasdorn {
namespace {

using dos::kCarriageReturn;
using dos::kLineFeed;

// The screen as the drawing sees it: cells addressed by a linear position.
class Canvas {
 public:
  Canvas(dos::Dos& dos, const ConsoleState& console)
      : dos_(dos),
        console_(console),
        columns_(console.columns),
        cells_(static_cast<std::size_t>(console.rows) * console.columns) {}

  std::size_t Columns() const { return columns_; }
  std::size_t Cells() const { return cells_; }

  void Put(std::size_t position, std::uint8_t character) {
    if (console_.method == DrawingMethod::ScreenMemory) {
      dos_.WriteScreenCell(static_cast<std::uint16_t>(position), {character, console_.attribute});
      return;
    }
    dos_.SetCursor(At(position));
    dos_.WriteCharacters(character, console_.attribute, 1);
  }

  void ScrollUp(std::size_t rows) {
    if (console_.method == DrawingMethod::Bios) {
      dos_.ScrollUp(static_cast<std::uint8_t>(rows), console_.attribute);
      return;
    }
    const std::size_t shift = std::min(rows * columns_, cells_);
    for (std::size_t to = 0; to + shift < cells_; ++to) {
      dos_.WriteScreenCell(static_cast<std::uint16_t>(to),
                           dos_.ReadScreenCell(static_cast<std::uint16_t>(to + shift)));
    }
    for (std::size_t to = cells_ - shift; to < cells_; ++to) {
      dos_.WriteScreenCell(static_cast<std::uint16_t>(to), {' ', console_.attribute});
    }
  }

  dos::CursorPosition At(std::size_t position) const {
    return {static_cast<std::uint8_t>(position / columns_),
            static_cast<std::uint8_t>(position % columns_)};
  }

 private:
  dos::Dos& dos_;
  const ConsoleState& console_;
  std::size_t columns_;
  std::size_t cells_;
};

// Draws a run of characters from `position` and returns the cursor behind it. The
// screen scrolls first so that the run and the cursor behind it stay on the screen.
std::size_t DrawRun(Canvas& canvas, std::size_t position, std::span<const std::uint8_t> run) {
  const std::size_t last_cell = canvas.Cells() - 1;
  while (!run.empty()) {
    const std::size_t chunk = std::min(run.size(), last_cell);
    const std::size_t end = position + chunk;
    if (end > last_cell) {
      const std::size_t rows = (end - last_cell + canvas.Columns() - 1) / canvas.Columns();
      canvas.ScrollUp(rows);
      position -= rows * canvas.Columns();
    }
    for (std::size_t i = 0; i < chunk; ++i) canvas.Put(position + i, run[i]);
    position += chunk;
    run = run.subspan(chunk);
  }
  return position;
}

std::size_t LineFeed(Canvas& canvas, std::size_t position) {
  if (position + canvas.Columns() < canvas.Cells()) return position + canvas.Columns();
  canvas.ScrollUp(1);
  return position;
}

void DrawOnScreen(dos::Dos& dos, ConsoleState& console, std::span<const std::uint8_t> bytes) {
  Canvas canvas(dos, console);
  const dos::CursorPosition cursor = dos.GetCursor();
  std::size_t position = static_cast<std::size_t>(cursor.row) * canvas.Columns() + cursor.column;
  position = std::min(position, canvas.Cells() - 1);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    const bool control = i < bytes.size() && (bytes[i] == kCarriageReturn || bytes[i] == kLineFeed);
    if (i < bytes.size() && !control) continue;
    position = DrawRun(canvas, position, bytes.subspan(start, i - start));
    if (control && bytes[i] == kCarriageReturn) position -= position % canvas.Columns();
    if (control && bytes[i] == kLineFeed) position = LineFeed(canvas, position);
    start = i + 1;
  }
  dos.SetCursor(canvas.At(position));
}

constexpr std::uint16_t kConsoleParagraphs = 4;
constexpr std::size_t kLongestText = 1023;
constexpr std::uint16_t kBlankedCells = 2000;
constexpr std::uint8_t kPlainAttribute = 0x07;
constexpr std::string_view kNotCompatible = KVASDORN_MESSAGE_PREFIX "IBM compatibility required";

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
  console.rows = video.rows;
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
  if (block.Failed()) AbortProgram(process, dos::kInsufficientMemoryMessage, nullptr, where);
  std::fill(block.value.bytes.begin(), block.value.bytes.end(), std::uint8_t{0});
  process.console.memory = block.value;
  process.console.memory_taken = true;
}

void GiveBackConsoleMemory(ProcessState& process) {
  if (!process.console.memory_taken) return;
  process.console.memory_taken = false;
  // Refused, the block stays taken until the process ends, whose end gives back all.
  static_cast<void>(process.dos.FreeMemory(process.console.memory));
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
    // A message nobody can read is no reason to stop: a refused write changes nothing.
    static_cast<void>(process.dos.WriteFile(dos::kStandardOutput, output));
    return;
  }
  DrawOnScreen(process.dos, process.console, output);
}

}  // namespace kvasdorn
