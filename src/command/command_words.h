// How kvasdorn-command splits a command line into words, as a pure function.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::command {

// Words end at blanks, TABs and other control characters, commas, semicolons and "=";
// a "/" begins a new word (a switch). Double quotes group a word, separators and "/"
// included, and are removed; "" alone is an empty word.
std::vector<std::string> SplitCommandWords(std::string_view line);

}  // namespace kvasdorn::command
