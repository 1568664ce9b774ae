// Fuzz target: forming the program's parameter from a command tail. Each input is tried
// as it is, without any CR (so the text runs to the tail's end) and as DOS hands a tail
// over (cut to 126 bytes and ended with a CR), and the result is held to the rules for
// the option group, the blanks and the text.
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/program_parameter.h"
#include "fuzz_check.h"

namespace {

using kvasdorn::ProgramParameter;

constexpr std::size_t kTailLength = 127;  // the CR included
constexpr std::size_t kLongestText = 126;
constexpr std::uint8_t kCr = 0x0D;

bool IsLetter(std::uint8_t byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

struct Expected {
  std::string_view text;
  std::bitset<26> options;
};

// Where an option group's "/" stands: the very first byte, or after blanks a "/" with
// one or more letters that a blank, the CR or the tail's end follows. None: npos.
std::size_t GroupSlash(std::span<const std::uint8_t> tail) {
  if (!tail.empty() && tail[0] == '/') return 0;
  std::size_t word = 0;
  while (word < tail.size() && tail[word] == ' ') ++word;
  if (word == tail.size() || tail[word] != '/') return std::string_view::npos;
  std::size_t end = word + 1;
  while (end < tail.size() && IsLetter(tail[end])) ++end;
  if (end == word + 1) return std::string_view::npos;
  if (end < tail.size() && tail[end] != ' ' && tail[end] != kCr) return std::string_view::npos;
  return word;
}

// The option group runs over the letters after its "/"; then blanks (and only blanks)
// are passed over; the text runs to the first CR, at most 126 characters, less the
// blanks at its end.
Expected Expect(std::span<const std::uint8_t> tail) {
  Expected expected;
  std::size_t at = 0;
  if (const std::size_t slash = GroupSlash(tail); slash != std::string_view::npos) {
    for (at = slash + 1; at < tail.size() && IsLetter(tail[at]); ++at) {
      expected.options.set(static_cast<std::size_t>((tail[at] | 0x20) - 'a'));
    }
  }
  while (at < tail.size() && tail[at] == ' ') ++at;
  std::size_t end = at;
  while (end < tail.size() && tail[end] != kCr) ++end;
  end = std::min(end, at + kLongestText);
  while (end > at && tail[end - 1] == ' ') --end;
  expected.text = std::string_view(reinterpret_cast<const char*>(tail.data()) + at, end - at);
  return expected;
}

void CheckParameter(std::span<const std::uint8_t> tail) {
  const Expected expected = Expect(tail);

  std::bitset<26> options;
  const ProgramParameter parameter = kvasdorn::FormProgramParameter(tail, options);
  const std::uint16_t length = parameter.Length();
  FUZZ_CHECK(length <= kLongestText);
  FUZZ_CHECK(parameter.length[0] == 0 && parameter.length[1] == length);
  const std::string_view text = parameter.Text();
  FUZZ_CHECK(text.find(static_cast<char>(kCr)) == std::string_view::npos);
  FUZZ_CHECK(parameter.text[length] == static_cast<char>(kCr));
  FUZZ_CHECK(text.empty() || (text.front() != ' ' && text.back() != ' '));
  FUZZ_CHECK(text == expected.text);
  FUZZ_CHECK(options == expected.options);
  // The text is a piece of the tail.
  FUZZ_CHECK(text.empty() ||
             std::string_view(reinterpret_cast<const char*>(tail.data()), tail.size()).find(text) !=
                 std::string_view::npos);

  // The group only ever adds flags.
  std::bitset<26> preset;
  preset.set(0).set(13).set(25);
  const ProgramParameter again = kvasdorn::FormProgramParameter(tail, preset);
  FUZZ_CHECK(again.Text() == text);
  FUZZ_CHECK(preset == (options | std::bitset<26>().set(0).set(13).set(25)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::span<const std::uint8_t> tail = input.first(std::min(size, kTailLength));
  CheckParameter(tail);

  // Bytes past the 127 of a tail are never looked at.
  std::bitset<26> options_of_long;
  std::bitset<26> options_of_tail;
  FUZZ_CHECK(kvasdorn::FormProgramParameter(input, options_of_long).Text() ==
             kvasdorn::FormProgramParameter(tail, options_of_tail).Text());
  FUZZ_CHECK(options_of_long == options_of_tail);

  std::vector<std::uint8_t> without_cr(tail.begin(), tail.end());
  std::erase(without_cr, kCr);
  CheckParameter(without_cr);

  std::vector<std::uint8_t> as_dos(tail.begin(),
                                   tail.begin() + std::min(tail.size(), kLongestText));
  as_dos.push_back(kCr);
  CheckParameter(as_dos);
  return 0;
}
