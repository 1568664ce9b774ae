// Finding the command interpreter's path in the environment block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kvasdorn {

// The value of the first entry that starts exactly "COMSPEC=", or nothing. There is no
// default and no search: the value is used as it stands.
std::optional<std::string_view> FindInterpreterPath(std::span<const std::uint8_t> environment);

}  // namespace kvasdorn
