// The COMSPEC search, entry by entry, as DOS programs have always made it.
#include "process/interpreter_path.h"

#include <algorithm>

namespace kvasdorn {
namespace {

constexpr std::string_view kInterpreterEntry = "COMSPEC=";

}  // namespace

std::optional<std::string_view> FindInterpreterPath(std::span<const std::uint8_t> environment) {
  const std::string_view block(reinterpret_cast<const char*>(environment.data()),
                               environment.size());
  std::size_t at = 0;
  while (at < block.size() && block[at] != '\0') {
    const std::size_t end = std::min(block.find('\0', at), block.size());
    const std::string_view entry = block.substr(at, end - at);
    if (entry.starts_with(kInterpreterEntry)) return entry.substr(kInterpreterEntry.size());
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace kvasdorn
