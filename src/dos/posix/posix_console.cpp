// The console services on the POSIX host: there is no PC video, only a terminal that
// applies the drawing rules itself, so the BIOS services have nothing to do.
#include <sys/ioctl.h>
#include <unistd.h>

#include "dos/posix/posix_host.h"

namespace kvasdorn::dos::posix {

namespace {

constexpr std::uint8_t kColorTextMode = 3;
constexpr std::uint8_t kDefaultColumns = 80;
constexpr unsigned kMostColumns = 255;

std::uint8_t TerminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return static_cast<std::uint8_t>(size.ws_col > kMostColumns ? kMostColumns : size.ws_col);
}

}  // namespace

VideoMode PosixHost::GetVideoMode() { return {kColorTextMode, TerminalColumns(), true}; }

CursorPosition PosixHost::GetCursor() { return {}; }

void PosixHost::SetCursor(CursorPosition) {}

void PosixHost::WriteCharacters(std::uint8_t, std::uint8_t, std::uint16_t) {}

void PosixHost::ScrollUp(std::uint8_t, std::uint8_t) {}

}  // namespace kvasdorn::dos::posix
