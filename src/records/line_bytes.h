// The bytes that give a text file its lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvasdorn {

inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kLineFeed = 0x0A;
inline constexpr std::uint8_t kFormFeed = 0x0C;
inline constexpr std::uint8_t kCarriageReturn = 0x0D;
inline constexpr std::uint8_t kSpace = 0x20;
inline constexpr std::uint8_t kDoubleQuote = 0x22;
inline constexpr std::uint8_t kApostrophe = 0x27;
inline constexpr std::size_t kTabWidth = 8;

}  // namespace kvasdorn
