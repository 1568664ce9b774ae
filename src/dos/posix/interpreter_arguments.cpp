// Turns the DOS command tail of an EXEC into the argument vector of a POSIX child.
#include "dos/posix/interpreter_arguments.h"

#include <algorithm>

#include "dos/posix/tail_and_environment.h"

namespace kvasdorn::dos::posix {

namespace {

constexpr std::string_view kCommandSwitch = "/C";
constexpr std::string_view kCommandPrefix = "/C ";

std::string_view TailText(std::span<const std::uint8_t> tail) {
  if (tail.empty()) return {};
  const std::size_t count = std::min<std::size_t>(tail[0], tail.size() - 1);
  const std::span<const std::uint8_t> body = tail.subspan(1, count);
  const auto end = std::find(body.begin(), body.end(), kTailEnd);
  return {reinterpret_cast<const char*>(body.data()), static_cast<std::size_t>(end - body.begin())};
}

}  // namespace

std::vector<std::string> InterpreterArguments(std::string_view program,
                                              std::span<const std::uint8_t> tail) {
  std::vector<std::string> arguments{std::string(program), std::string(kCommandSwitch)};
  std::string_view text = TailText(tail);
  if (text.empty() || text == kCommandSwitch) return arguments;
  if (text.starts_with(kCommandPrefix)) text.remove_prefix(kCommandPrefix.size());
  arguments.emplace_back(text);
  return arguments;
}

}  // namespace kvasdorn::dos::posix
