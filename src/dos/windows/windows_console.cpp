// The Windows host's console and BIOS video: a terminal to the program's console code,
// which writes its bytes to standard output and lets the Windows console draw them. The
// BIOS calls work on the console's visible window, and do nothing without a console.
#include <algorithm>
#include <optional>

#include "dos/windows/win32_api.h"
#include "dos/windows/windows_host.h"

namespace kvasdorn::dos::windows {
namespace {

constexpr std::uint8_t kTextMode = 3;
constexpr std::uint8_t kDefaultColumns = 80;
constexpr std::uint8_t kMostColumns = 255;
constexpr SHORT kRows = 25;
constexpr char kBlank = ' ';

struct Console {
  HANDLE handle = nullptr;
  CONSOLE_SCREEN_BUFFER_INFO info{};
};

std::optional<Console> OutputConsole(HandleTable::Native native) {
  Console console{native, {}};
  if (native == nullptr || !GetConsoleScreenBufferInfo(native, &console.info)) return std::nullopt;
  return console;
}

std::uint8_t ClampToByte(SHORT value) {
  return static_cast<std::uint8_t>(std::clamp<SHORT>(value, 0, kMostColumns));
}

}  // namespace

VideoMode WindowsHost::GetVideoMode() {
  VideoMode video{kTextMode, kDefaultColumns, true};
  if (const std::optional<Console> console = OutputConsole(handles_.Find(kStandardOutput))) {
    video.columns = std::max<std::uint8_t>(ClampToByte(console->info.dwSize.X), 1);
  }
  return video;
}

CursorPosition WindowsHost::GetCursor() {
  const std::optional<Console> console = OutputConsole(handles_.Find(kStandardOutput));
  if (!console) return {};
  const COORD cursor = console->info.dwCursorPosition;
  return {ClampToByte(static_cast<SHORT>(cursor.Y - console->info.srWindow.Top)),
          ClampToByte(cursor.X)};
}

void WindowsHost::SetCursor(CursorPosition position) {
  const std::optional<Console> console = OutputConsole(handles_.Find(kStandardOutput));
  if (!console) return;
  SetConsoleCursorPosition(console->handle,
                           {static_cast<SHORT>(position.column),
                            static_cast<SHORT>(console->info.srWindow.Top + position.row)});
}

void WindowsHost::WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                                  std::uint16_t count) {
  const std::optional<Console> console = OutputConsole(handles_.Find(kStandardOutput));
  if (!console) return;
  DWORD done = 0;
  const COORD at = console->info.dwCursorPosition;
  FillConsoleOutputCharacterA(console->handle, static_cast<CHAR>(character), count, at, &done);
  FillConsoleOutputAttribute(console->handle, attribute, count, at, &done);
}

void WindowsHost::ScrollUp(std::uint8_t rows, std::uint8_t attribute) {
  const std::optional<Console> console = OutputConsole(handles_.Find(kStandardOutput));
  if (!console) return;
  const SMALL_RECT window = console->info.srWindow;
  const SMALL_RECT screen{0, window.Top, static_cast<SHORT>(console->info.dwSize.X - 1),
                          static_cast<SHORT>(window.Top + kRows - 1)};
  CHAR_INFO fill{};
  fill.Char.AsciiChar = kBlank;
  fill.Attributes = attribute;
  // BIOS function 06h with no rows blanks the whole screen.
  const SHORT distance = rows == 0 ? kRows : static_cast<SHORT>(rows);
  ScrollConsoleScreenBufferA(console->handle, &screen, &screen,
                             {0, static_cast<SHORT>(window.Top - distance)}, &fill);
}

}  // namespace kvasdorn::dos::windows
