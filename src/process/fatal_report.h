// The bytes of the fatal report that the fatal stop writes to standard error.
#pragma once

#include <string_view>

#include "process/bounded_text.h"
#include "process/file_registry.h"
#include "process/request_location.h"

namespace kvasdorn {

inline constexpr std::string_view kUnopenedFile = "<UNOPENED-FILE>";

// The message with '#' replaced by the subject's short name, framed by the lines that
// say where the program stopped.
// Room for the longest message the program has, with its subject expanded.
inline constexpr std::size_t kLongestFatalReport = 192;
using FatalReport = BoundedText<kLongestFatalReport>;

FatalReport BuildFatalReport(std::string_view message, const RegisteredFile* subject,
                             RequestLocation where);

}  // namespace kvasdorn
