// What DOS would have put in the program segment prefix, built from what POSIX hands a
// process instead: the command tail from the arguments, the environment block from
// the environment.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_text.h"

namespace kvasdorn::dos::posix {

inline constexpr std::uint8_t kTailEnd = kCarriageReturn;

// Each argument preceded by one blank, in order, cut at kLongestTailText characters,
// then CR; a first argument of "/" and letters alone goes first with no blank before it.
std::vector<std::uint8_t> CommandTailFromArguments(std::span<const std::string> arguments);

// name=value and a zero byte per entry, then an empty entry that ends the block.
std::vector<std::uint8_t> BuildEnvironmentBlock(std::span<const char* const> entries);

}  // namespace kvasdorn::dos::posix
