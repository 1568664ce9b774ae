// Turning the command tail into the program's parameter.
#include "app/program_parameter.h"

#include <algorithm>

#include "dos/dos_text.h"

namespace kvasdorn {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kOptionSlash = '/';
constexpr std::size_t kMaxTail = 127;

int OptionLetter(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return byte - 'A';
  if (byte >= 'a' && byte <= 'z') return byte - 'a';
  return -1;
}

}  // namespace

ProgramParameter FormProgramParameter(std::span<const std::uint8_t> tail,
                                      std::bitset<26>& options) {
  tail = tail.first(std::min(tail.size(), kMaxTail));
  std::size_t at = 0;
  if (!tail.empty() && tail[0] == kOptionSlash) {
    for (at = 1; at < tail.size() && OptionLetter(tail[at]) >= 0; ++at) {
      options.set(static_cast<std::size_t>(OptionLetter(tail[at])));
    }
  }
  while (at < tail.size() && tail[at] == kBlank) ++at;
  std::size_t end = at;
  while (end < tail.size() && tail[end] != dos::kCarriageReturn) ++end;

  ProgramParameter parameter;
  const std::size_t length = std::min(end - at, kMaxParameterLength);
  std::copy_n(tail.begin() + static_cast<std::ptrdiff_t>(at), length, parameter.text.begin());
  parameter.text[length] = static_cast<char>(dos::kCarriageReturn);
  parameter.length = {static_cast<std::uint8_t>(length >> 8),
                      static_cast<std::uint8_t>(length & 0xFF)};
  return parameter;
}

}  // namespace kvasdorn
