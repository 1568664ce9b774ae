// The answers to --help and --version. Neither can be a board directory: the door file's
// name made from it would be longer than DOS allows, so answering them takes nothing
// from a caller of the program.
#include "dos/emulated/program_queries.h"

#include <array>

namespace kvasdorn::dos {
namespace {

constexpr std::string_view kHelpQuery = "--help";
constexpr std::string_view kVersionQuery = "--version";
constexpr std::string_view kVersion = KVASDORN_VERSION;

constexpr std::array<std::string_view, 13> kHelpLines = {
    "Usage: kvasdorn BOARD-DIRECTORY\\",
    "   or: kvasdorn --check [/LETTERS] BOARD-DIRECTORY\\",
    "Corrects the door file CHAIN.TXT of a ZELK board in BOARD-DIRECTORY (written with its",
    "trailing backslash): writes CHAIN.OUT in the working directory with the connection",
    "speed on line 20 made one that doors accept, has the command interpreter that COMSPEC",
    "names copy it over the door file, and ends with an exit status for the caller's speed",
    "(1 to 9; 0 for a short door file or a missing parameter; 99 when it stops on a failure).",
    "Door files of other boards take option letters after a slash, before BOARD-DIRECTORY\\",
    "(kvasdorn /ST ...): S the exit status from line 20 instead of the last line, T a door",
    "file of 30 lines suffices, L lines end in LF on reading and writing (no CR, no end mark),",
    "K a line 20 of 0 (a local logon) is written as KB. --check reads the door file, writes",
    "nothing and starts nothing: it shows the file's lines, line ends, line 20 and last line,",
    "what a run with the letters given would do, and which letters serve; status 0 once read.",
};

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

std::optional<std::string> AnswerToQuery(std::string_view parameter, std::string_view manual,
                                         std::string_view line_end) {
  if (parameter == kHelpQuery) return HelpText(manual, line_end);
  if (parameter == kVersionQuery) {
    return "kvasdorn " + std::string(kVersion) + std::string(line_end);
  }
  return std::nullopt;
}

// A short write goes on with the rest; a failed one gives up, since nobody would read it.
void AnswerQueryAndExit(Dos& host, std::string_view parameter, std::string_view manual,
                        std::string_view line_end) {
  const std::optional<std::string> answer = AnswerToQuery(parameter, manual, line_end);
  if (!answer) return;
  std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(answer->data()),
                                     answer->size());
  while (!rest.empty()) {
    const Outcome<std::uint16_t> put = host.WriteFile(kStandardOutput, rest);
    if (put.Failed() || put.value == 0) break;
    rest = rest.subspan(put.value);
  }
  host.Terminate(0);
}

}  // namespace kvasdorn::dos
