// Fuzz target: kvasdorn-command's word splitter on arbitrary command lines. Checks what
// the words keep of the line, where they may be empty, and that joining them again in
// the line's own syntax splits back into the same words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_words.h"
#include "fuzz_check.h"

namespace {

using Words = std::vector<std::string>;

constexpr char kQuote = '"';
constexpr char kSwitch = '/';

// Blanks, TABs and the other control characters, commas, semicolons and "=".
bool IsSeparator(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F || c == ' ' || c == ',' || c == ';' || c == '=';
}

// The line without its quotes and without the separators that stand outside quotes: the
// characters that the words are made of, in order.
std::string KeptCharacters(std::string_view line) {
  std::string kept;
  bool quoted = false;
  for (const char c : line) {
    if (c == kQuote) {
      quoted = !quoted;
    } else if (quoted || !IsSeparator(c)) {
      kept.push_back(c);
    }
  }
  return kept;
}

// A line with no quotes in normal form: one blank between words, a blank before every
// switch that does not already begin a word, none at either end.
std::string Normalised(std::string_view line) {
  std::string normal;
  bool in_word = false;
  for (const char c : line) {
    if (IsSeparator(c)) {
      in_word = false;
      continue;
    }
    if (!normal.empty() && (!in_word || c == kSwitch)) normal.push_back(' ');
    normal.push_back(c);
    in_word = true;
  }
  return normal;
}

std::string Joined(const Words& words, std::string_view before, std::string_view after) {
  std::string line;
  for (std::size_t index = 0; index < words.size(); ++index) {
    if (index > 0) line.push_back(' ');
    line.append(before).append(words[index]).append(after);
  }
  return line;
}

std::size_t Count(std::string_view text, char wanted) {
  std::size_t count = 0;
  for (const char c : text) count += c == wanted ? 1 : 0;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const Words words = kvasdorn::command::SplitCommandWords(line);

  std::string all;
  std::size_t empty_words = 0;
  for (const std::string& word : words) {
    FUZZ_CHECK(word.find(kQuote) == std::string::npos);
    all += word;
    empty_words += word.empty() ? 1 : 0;
  }
  FUZZ_CHECK(all == KeptCharacters(line));
  // An empty word comes only from quotes with nothing between them.
  FUZZ_CHECK(empty_words <= Count(line, kQuote));

  // Quoting every word keeps each one whole, empty words included.
  FUZZ_CHECK(kvasdorn::command::SplitCommandWords(Joined(words, "\"", "\"")) == words);

  if (Count(line, kQuote) == 0) {
    for (const std::string& word : words) {
      FUZZ_CHECK(!word.empty());
      for (std::size_t at = 0; at < word.size(); ++at) {
        FUZZ_CHECK(!IsSeparator(word[at]));
        FUZZ_CHECK(word[at] != kSwitch || at == 0);
      }
    }
    FUZZ_CHECK(Joined(words, "", "") == Normalised(line));
    FUZZ_CHECK(kvasdorn::command::SplitCommandWords(Joined(words, "", "")) == words);
  }
  return 0;
}
