// The word splitter of kvasdorn-command.
#include "command/command_words.h"

#include <optional>

namespace kvasdorn::command {

namespace {

constexpr char kQuote = '"';
constexpr char kSwitchMark = '/';
constexpr unsigned char kLastControl = 0x1F;
constexpr unsigned char kDelete = 0x7F;

bool IsSeparator(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= kLastControl || byte == kDelete || c == ' ' || c == ',' || c == ';' || c == '=';
}

}  // namespace

std::vector<std::string> SplitCommandWords(std::string_view line) {
  std::vector<std::string> words;
  std::optional<std::string> word;
  bool quoted = false;
  const auto finish = [&] {
    if (word) words.push_back(std::move(*word));
    word.reset();
  };
  for (const char c : line) {
    if (c == kQuote) {
      quoted = !quoted;
      if (!word) word.emplace();
    } else if (quoted) {
      word->push_back(c);
    } else if (IsSeparator(c)) {
      finish();
    } else {
      if (c == kSwitchMark) finish();
      if (!word) word.emplace();
      word->push_back(c);
    }
  }
  finish();
  return words;
}

}  // namespace kvasdorn::command
