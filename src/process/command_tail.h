// The command tail that starts the interpreter on one command line: "/C " and the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kvasdorn {

// The most a tail holds: 122 bytes of room, so a text of at most 117 characters.
inline constexpr std::size_t kCommandTailRoom = 122;
inline constexpr std::size_t kLongestCommandText = kCommandTailRoom - 5;
// Where the text starts in the tail: after the count byte and "/C ".
inline constexpr std::size_t kCommandTextOffset = 4;

// Count byte, "/C ", the text and CR; without a text the count 0 and CR.
std::vector<std::uint8_t> BuildCommandTail(std::optional<std::string_view> text);

}  // namespace kvasdorn
