// The command tail that starts the interpreter on one command line: "/C " and the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kvasdorn {

// The most a tail holds: 122 bytes of room, so a text of at most 117 characters.
inline constexpr std::size_t kCommandTailRoom = 122;
inline constexpr std::size_t kLongestCommandText = kCommandTailRoom - 5;
// Where the text starts in the tail: after the count byte and "/C ".
inline constexpr std::size_t kCommandTextOffset = 4;

// Lives in the caller's frame, as DOS's work area does: the call allocates nothing.
struct CommandTail {
  std::array<std::uint8_t, kCommandTailRoom> bytes{};
  std::size_t size = 0;

  std::span<const std::uint8_t> Bytes() const { return {bytes.data(), size}; }
};

// Count byte, "/C ", the text and CR; without a text the count 0 and CR. The text must
// be at most kLongestCommandText characters.
CommandTail BuildCommandTail(std::optional<std::string_view> text);

}  // namespace kvasdorn
