// The start-up parameter: the command tail less its option group and the blanks around
// the text.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string_view>

#include "dos/dos.h"

namespace kvasdorn {

inline constexpr std::size_t kMaxParameterLength = dos::kLongestTailText;

struct ProgramParameter {
  std::array<std::uint8_t, 2> length{};              // most significant byte first
  std::array<char, kMaxParameterLength + 1> text{};  // the text, then its CR

  std::uint16_t Length() const { return static_cast<std::uint16_t>((length[0] << 8) | length[1]); }
  std::string_view Text() const { return {text.data(), Length()}; }
};

// `tail` is the command tail as DOS hands it over, up to and including its CR. The
// letters of an option group set `options`. The one place where the tail is read: every
// host hands its tail here.
ProgramParameter FormProgramParameter(std::span<const std::uint8_t> tail, std::bitset<26>& options);

}  // namespace kvasdorn
