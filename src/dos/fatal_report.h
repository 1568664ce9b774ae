// The bytes of the fatal report, the same from every fatal end: the logic's, with the
// subject file's short name, and the runtime's own on DOS, which has no file to name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/bounded_text.h"
#include "dos/fatal_end.h"

namespace kvasdorn::dos {

// Room for the longest message the program has, with its subject expanded.
inline constexpr std::size_t kLongestFatalReport = 192;
using FatalReport = BoundedText<kLongestFatalReport>;

// `message` with each '#' replaced by `subject_name`, framed by the lines that say where
// the program stopped (`offset`, in hexadecimal).
FatalReport BuildFatalReport(std::string_view message, std::string_view subject_name,
                             std::uint16_t offset);

}  // namespace kvasdorn::dos
