// The two command lines of the Windows host: the DOS command tail cut out of the
// process's own command line, and the line that starts the command interpreter.
#include "dos/windows/windows_command_lines.h"

#include <algorithm>

#include "dos/dos_text.h"

namespace kvasdorn::dos::win32 {
namespace {

constexpr char kQuote = '"';
constexpr std::string_view kNameEnds = " \t/";

std::size_t TailStart(std::string_view command_line) {
  if (!command_line.empty() && command_line.front() == kQuote) {
    const std::size_t closing = command_line.find(kQuote, 1);
    return closing == std::string_view::npos ? command_line.size() : closing + 1;
  }
  return std::min(command_line.find_first_of(kNameEnds), command_line.size());
}

}  // namespace

std::vector<std::uint8_t> CommandTailFromCommandLine(std::string_view command_line) {
  std::string_view text = command_line.substr(TailStart(command_line));
  text = text.substr(0, std::min(text.size(), kTailTextLimit));
  std::vector<std::uint8_t> tail(text.begin(), text.end());
  tail.push_back(kCarriageReturn);
  return tail;
}

std::string InterpreterCommandLine(std::string_view path, std::span<const std::uint8_t> tail) {
  std::string line;
  line += kQuote;
  line += path;
  line += kQuote;
  if (tail.empty()) return line;
  const std::span<const std::uint8_t> counted =
      tail.subspan(1, std::min<std::size_t>(tail.front(), tail.size() - 1));
  const auto end = std::find(counted.begin(), counted.end(), kCarriageReturn);
  if (end == counted.begin()) return line;
  line += ' ';
  line.append(counted.begin(), end);
  return line;
}

}  // namespace kvasdorn::dos::win32
