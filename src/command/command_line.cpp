// Dispatches kvasdorn-command's one command line: COPY, or the answer DOS gives for
// any command it does not know.
#include "command/command_line.h"

#include <vector>

#include "command/command_words.h"
#include "command/copy_command.h"
#include "command/copy_messages.h"
#include "dos/dos_text.h"

namespace kvasdorn::command {

namespace {

constexpr std::string_view kCommandSwitch = "/C";
constexpr std::string_view kCopy = "COPY";

}  // namespace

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
    return {std::string(kBadCommand) + std::string(kLineEnd), kCommandFailed};
  }
  return CopyCommand(std::span(words).subspan(1), working_directory);
}

}  // namespace kvasdorn::command
