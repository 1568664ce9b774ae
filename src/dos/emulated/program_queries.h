// What a user at a shell asks of the program itself rather than of a board: `--help`
// and `--version`. The hosts with a shell answer them once the program has formed its
// parameter, before it touches a file; DOS hands both to the program as parameters like
// any other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace kvasdorn::dos {

// The text to print when the program's parameter is exactly one of the two queries;
// nothing for any other parameter. `manual` says where the manual is on this host; every
// line ends with `line_end`.
std::optional<std::string> AnswerToQuery(std::string_view parameter, std::string_view manual,
                                         std::string_view line_end);

// When `parameter` is a query, writes the answer to `host`'s standard output and ends the
// process with 0; otherwise returns and the program runs on. The hosts' AnswerQuery.
void AnswerQueryAndExit(Dos& host, std::string_view parameter, std::string_view manual,
                        std::string_view line_end);

}  // namespace kvasdorn::dos
