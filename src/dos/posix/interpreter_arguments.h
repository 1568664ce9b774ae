// The arguments a POSIX child gets in place of DOS's command tail: the program path,
// "/C" and the command text as one argument.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::dos::posix {

// `tail` is in DOS's format: count byte, "/C ", the text, CR. With an empty tail the
// child gets no text argument; a tail that does not begin with "/C " is passed whole as
// the text.
std::vector<std::string> InterpreterArguments(std::string_view program,
                                              std::span<const std::uint8_t> tail);

}  // namespace kvasdorn::dos::posix
