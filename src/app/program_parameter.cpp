// Turning the command tail into the program's parameter.
#include "app/program_parameter.h"

#include <algorithm>

#include "dos/dos_text.h"

namespace kvasdorn {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kOptionSlash = '/';

int OptionLetter(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return byte - 'A';
  if (byte >= 'a' && byte <= 'z') return byte - 'a';
  return -1;
}

std::size_t SkipBlanks(std::span<const std::uint8_t> tail, std::size_t at) {
  while (at < tail.size() && tail[at] == kBlank) ++at;
  return at;
}

// Where the letters after a "/" at `slash` end.
std::size_t LettersEnd(std::span<const std::uint8_t> tail, std::size_t slash) {
  std::size_t at = slash + 1;
  while (at < tail.size() && OptionLetter(tail[at]) >= 0) ++at;
  return at;
}

// A "/" typed straight after the program's name, or a first word of "/" and letters
// alone: with a blank before the slash the shell has only moved the group away from
// the name (`KVASDORN /ST \ZELK\`), and such a word can name no board directory.
// Gives where the group's "/" stands, or the tail's size when there is none.
std::size_t OptionGroupAt(std::span<const std::uint8_t> tail) {
  if (!tail.empty() && tail[0] == kOptionSlash) return 0;
  const std::size_t word = SkipBlanks(tail, 0);
  if (word == tail.size() || tail[word] != kOptionSlash) return tail.size();
  const std::size_t end = LettersEnd(tail, word);
  const bool letters_only = end > word + 1 && (end == tail.size() || tail[end] == kBlank ||
                                               tail[end] == dos::kCarriageReturn);
  return letters_only ? word : tail.size();
}

}  // namespace

ProgramParameter FormProgramParameter(std::span<const std::uint8_t> tail,
                                      std::bitset<26>& options) {
  tail = tail.first(std::min(tail.size(), dos::kLongestTail));
  std::size_t at = 0;
  if (const std::size_t slash = OptionGroupAt(tail); slash < tail.size()) {
    for (at = slash + 1; at < tail.size() && OptionLetter(tail[at]) >= 0; ++at) {
      options.set(static_cast<std::size_t>(OptionLetter(tail[at])));
    }
  }
  at = SkipBlanks(tail, at);
  std::size_t end = at;
  while (end < tail.size() && tail[end] != dos::kCarriageReturn) ++end;
  end = std::min(end, at + kMaxParameterLength);
  // A DOS shell leaves the blank before a redirection in the tail (`\ZELK\ >NUL`).
  while (end > at && tail[end - 1] == kBlank) --end;

  ProgramParameter parameter;
  const std::size_t length = end - at;
  std::copy_n(tail.begin() + static_cast<std::ptrdiff_t>(at), length, parameter.text.begin());
  parameter.text[length] = static_cast<char>(dos::kCarriageReturn);
  parameter.length = {static_cast<std::uint8_t>(length >> 8),
                      static_cast<std::uint8_t>(length & 0xFF)};
  return parameter;
}

}  // namespace kvasdorn
