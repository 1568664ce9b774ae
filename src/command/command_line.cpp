// Dispatches kvasdorn-command's one command line: COPY, or the answer DOS gives for
// any command it does not know.
#include "command/command_line.h"

#include <array>
#include <vector>

#include "command/command_words.h"
#include "command/copy_command.h"
#include "command/copy_messages.h"
#include "dos/dos_text.h"

namespace kvasdorn::command {

namespace {

constexpr std::string_view kCommandSwitch = "/C";
constexpr std::string_view kCopy = "COPY";
constexpr std::string_view kHelpQuery = "--help";
constexpr std::string_view kVersionQuery = "--version";
constexpr std::string_view kVersion = KVASDORN_VERSION;

constexpr std::array<std::string_view, 6> kHelpLines = {
    kUsage,
    "Carries out one command line for kvasdorn, which COMSPEC must name: COPY SOURCE",
    "[DESTINATION] copies one file over another byte for byte, as DOS's COPY does (the",
    "switches /A, /B, /V, /Y and /-Y change nothing). The destination is replaced",
    "atomically, or written in place where a rename cannot keep the file as it was set up.",
    "The manual: man kvasdorn-command",
};

}  // namespace

std::optional<std::string> AnswerToQuery(std::span<const std::string_view> arguments) {
  if (arguments.size() != 1) return std::nullopt;
  std::string answer;
  if (arguments[0] == kHelpQuery) {
    for (std::string_view line : kHelpLines) {
      answer += line;
      answer += kLineEnd;
    }
  } else if (arguments[0] == kVersionQuery) {
    answer = "kvasdorn-command " + std::string(kVersion) + std::string(kLineEnd);
  } else {
    return std::nullopt;
  }
  return answer;
}

std::optional<std::string> CommandLineFromArguments(std::span<const std::string_view> arguments) {
  if (arguments.empty() || !dos::SameIgnoringCase(arguments[0], kCommandSwitch))
    return std::nullopt;
  std::string line;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) line += ' ';
    line += arguments[i];
  }
  return line;
}

CommandResult RunCommandLine(std::string_view line, std::string_view working_directory) {
  const std::vector<std::string> words = SplitCommandWords(line);
  if (words.empty()) return {};
  if (!dos::SameIgnoringCase(words[0], kCopy)) {
    return {std::string(kBadCommand) + std::string(kLineEnd), {}, kCommandFailed};
  }
  return CopyCommand(std::span(words).subspan(1), working_directory);
}

}  // namespace kvasdorn::command
