// The fixed record through which the program sees every line of a text file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvasdorn {

inline constexpr std::size_t kRecordLength = 76;
inline constexpr std::uint8_t kEndMark = 0x1A;

using LineRecord = std::array<std::uint8_t, kRecordLength>;

}  // namespace kvasdorn
