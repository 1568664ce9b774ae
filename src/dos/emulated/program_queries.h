// What a user at a shell asks of the program itself rather than of a board: `--help`
// and `--version`. The hosts with a shell answer them before the program starts; DOS
// hands both to the program as parameters like any other.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/host.h"

namespace kvasdorn::dos {

// The text to print when the parameter that `parameter_text` forms from the command
// tail (DOS's form: the text after the program's name, up to its CR) is exactly one of
// the two queries; nothing for any other tail. `manual` says where the manual is on
// this host; every line ends with `line_end`.
std::optional<std::string> AnswerToQuery(std::span<const std::uint8_t> command_tail,
                                         FormParameterText parameter_text, std::string_view manual,
                                         std::string_view line_end);

// When `host`'s command tail is a query, writes the answer to standard output and ends
// the process with 0; otherwise (and without `parameter_text`) returns and the program
// runs.
void AnswerQueryAndExit(Dos& host, FormParameterText parameter_text, std::string_view manual,
                        std::string_view line_end);

}  // namespace kvasdorn::dos
