// The screen route's drawing rules over screen memory or the BIOS video services.
#include "process/screen_drawing.h"

#include <algorithm>

namespace kvasdorn {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;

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

}  // namespace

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

}  // namespace kvasdorn
