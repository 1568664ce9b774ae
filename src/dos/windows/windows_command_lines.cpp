// The two command lines of the Windows host: the DOS command tail cut out of the
// process's own command line, and the line that starts the command interpreter.
#include "dos/windows/windows_command_lines.h"

#include <algorithm>

#include "dos/dos_text.h"

namespace kvasdorn::dos::windows {
namespace {

constexpr char kQuote = '"';
constexpr char kCaret = '^';
constexpr std::string_view kNameEnds = " \t/";
// What cmd.exe reads as more than a character of a name, outside quotes: command
// separators, redirections, its escape, blocks, variables and quotes. DOS names may hold
// & ^ ( ) % ! among them.
constexpr std::string_view kCmdSpecials = "&|<>^()%!\"";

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
  text = text.substr(0, std::min(text.size(), kLongestTailText));
  std::vector<std::uint8_t> tail(text.begin(), text.end());
  tail.push_back(kCarriageReturn);
  return tail;
}

// Each special escaped with a caret, so that cmd reads the text literally: C:\R&D\ stays
// one name instead of ending the COPY at C:\R and running D\CHAIN.TXT. A % escaped so
// names a variable whose name ends in a caret, which no environment holds, and cmd
// leaves it as it stands.
std::string EscapedForCmd(std::span<const std::uint8_t> text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const std::uint8_t byte : text) {
    const char c = static_cast<char>(byte);
    if (kCmdSpecials.find(c) != std::string_view::npos) escaped += kCaret;
    escaped += c;
  }
  return escaped;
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
  line += EscapedForCmd({counted.begin(), end});
  return line;
}

}  // namespace kvasdorn::dos::windows
