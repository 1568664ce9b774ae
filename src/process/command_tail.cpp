// Building the interpreter's command tail.
#include "process/command_tail.h"

#include <string>

namespace kvasdorn {
namespace {

constexpr std::string_view kRunOnce = "/C ";
constexpr std::uint8_t kCarriageReturn = 0x0D;

}  // namespace

std::vector<std::uint8_t> BuildCommandTail(std::optional<std::string_view> text) {
  if (!text) return {0x00, kCarriageReturn};
  std::string tail(1, static_cast<char>(kRunOnce.size() + text->size()));
  tail += kRunOnce;
  tail += *text;
  tail += static_cast<char>(kCarriageReturn);
  return {tail.begin(), tail.end()};
}

}  // namespace kvasdorn
