// The two command lines of the Windows host: the DOS command tail cut out of the
// process's own command line, and the line that starts the command interpreter.
#include "dos/windows/windows_command_lines.h"

#include <algorithm>

#include "dos/dos_text.h"

namespace kvasdorn::dos::windows {
namespace {

constexpr char kQuote = '"';
constexpr char kCaret = '^';
constexpr char kOptionSlash = '/';
constexpr char kExtensionDot = '.';
constexpr std::string_view kWordEnds = " \t";
// What may stand before a file name in a path: its directory's end or its drive.
constexpr std::string_view kNameStarts = "\\/:";
// What cmd.exe reads as more than a character of a name, outside quotes: command
// separators, redirections, its escape, blocks, variables and quotes. DOS names may hold
// & ^ ( ) % ! among them.
constexpr std::string_view kCmdSpecials = "&|<>^()%!\"";

// `part` ends in `name`, in any case, as a path's last component does.
bool EndsInName(std::string_view part, std::string_view name) {
  if (name.empty() || part.size() < name.size()) return false;
  const std::size_t start = part.size() - name.size();
  if (!SameIgnoringCase(part.substr(start), name)) return false;
  return start == 0 || kNameStarts.find(part[start - 1]) != std::string_view::npos;
}

// A "/" may be the program's letters (KVASDORN/ST) or a directory's end (C:/KV/KVASDORN):
// the program's own name tells them apart. Where the word holds no path that ends in it,
// the name ends at the first "/".
std::size_t UnquotedNameEnd(std::string_view word, std::string_view program_file_name) {
  const std::string_view stem = program_file_name.substr(0, program_file_name.rfind(kExtensionDot));
  for (std::size_t end = word.size(); end > 0; --end) {
    const std::string_view part = word.substr(0, end);
    if (EndsInName(part, program_file_name) || EndsInName(part, stem)) return end;
  }
  return std::min(word.find(kOptionSlash), word.size());
}

std::size_t TailStart(std::string_view command_line, std::string_view program_file_name) {
  if (!command_line.empty() && command_line.front() == kQuote) {
    const std::size_t closing = command_line.find(kQuote, 1);
    return closing == std::string_view::npos ? command_line.size() : closing + 1;
  }
  const std::string_view word =
      command_line.substr(0, std::min(command_line.find_first_of(kWordEnds), command_line.size()));
  return UnquotedNameEnd(word, program_file_name);
}

}  // namespace

std::string_view ProgramFileName(std::string_view module_path) {
  const std::size_t directory_end = module_path.find_last_of(kNameStarts);
  return directory_end == std::string_view::npos ? module_path
                                                 : module_path.substr(directory_end + 1);
}

std::vector<std::uint8_t> CommandTailFromCommandLine(std::string_view command_line,
                                                     std::string_view program_file_name) {
  std::string_view text = command_line.substr(TailStart(command_line, program_file_name));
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
