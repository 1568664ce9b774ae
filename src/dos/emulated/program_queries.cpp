// The answers to --help and --version. Neither can be a board directory: the door file's
// name made from it would be longer than DOS allows, so answering them takes nothing
// from a caller of the program.
#include "dos/emulated/program_queries.h"

#include <array>

#include "dos/dos_text.h"

namespace kvasdorn::dos {
namespace {

constexpr std::string_view kHelpQuery = "--help";
constexpr std::string_view kVersionQuery = "--version";
constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kOptionSlash = '/';
constexpr std::string_view kVersion = KVASDORN_VERSION;

constexpr std::array<std::string_view, 6> kHelpLines = {
    "Usage: kvasdorn BOARD-DIRECTORY\\",
    "Corrects the door file CHAIN.TXT of a ZELK board in BOARD-DIRECTORY (written with its",
    "trailing backslash): writes CHAIN.OUT in the working directory with the connection",
    "speed on line 20 made one that doors accept, has the command interpreter that COMSPEC",
    "names copy it over the door file, and ends with an exit status for the caller's speed",
    "(1 to 9; 0 for a short door file or a missing parameter; 99 when it stops on a failure).",
};

// The parameter as the program would form it: the tail after its leading blanks.
std::string_view ParameterOf(std::span<const std::uint8_t> tail) {
  std::size_t at = 0;
  if (!tail.empty() && tail[0] == kOptionSlash) return {};  // an option group, not a query
  while (at < tail.size() && tail[at] == kBlank) ++at;
  std::size_t end = at;
  while (end < tail.size() && tail[end] != kCarriageReturn) ++end;
  return {reinterpret_cast<const char*>(tail.data()) + at, end - at};
}

std::string HelpText(std::string_view manual, std::string_view line_end) {
  std::string text;
  for (std::string_view line : kHelpLines) {
    text.append(line);
    text.append(line_end);
  }
  text.append(manual);
  text.append(line_end);
  return text;
}

}  // namespace

std::optional<std::string> AnswerToQuery(std::span<const std::uint8_t> command_tail,
                                         std::string_view manual, std::string_view line_end) {
  const std::string_view parameter = ParameterOf(command_tail);
  if (parameter == kHelpQuery) return HelpText(manual, line_end);
  if (parameter == kVersionQuery) {
    return "kvasdorn " + std::string(kVersion) + std::string(line_end);
  }
  return std::nullopt;
}

}  // namespace kvasdorn::dos
