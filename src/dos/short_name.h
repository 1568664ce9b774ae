// A DOS file's name as messages and the fatal report show it: "C:CHAIN.TXT", a drive,
// ":", a name of up to 8 and an extension of up to 3 characters, no directory. Here,
// below both, because the record files build it and the stop's report prints it.
#pragma once

#include <cstddef>

#include "dos/bounded_text.h"

namespace kvasdorn::dos {

inline constexpr std::size_t kNamePartLength = 8;
inline constexpr std::size_t kExtensionPartLength = 3;
inline constexpr std::size_t kLongestShortName = 2 + kNamePartLength + 1 + kExtensionPartLength;
using ShortNameText = BoundedText<kLongestShortName>;

}  // namespace kvasdorn::dos
