// Building the interpreter's command tail.
#include "process/command_tail.h"

namespace kvasdorn {
namespace {

constexpr std::string_view kRunOnce = "/C ";
constexpr std::uint8_t kCarriageReturn = 0x0D;

}  // namespace

std::vector<std::uint8_t> BuildCommandTail(std::optional<std::string_view> text) {
  std::vector<std::uint8_t> tail;
  if (!text) {
    tail = {0x00, kCarriageReturn};
    return tail;
  }
  tail.push_back(static_cast<std::uint8_t>(kRunOnce.size() + text->size()));
  tail.insert(tail.end(), kRunOnce.begin(), kRunOnce.end());
  tail.insert(tail.end(), text->begin(), text->end());
  tail.push_back(kCarriageReturn);
  return tail;
}

}  // namespace kvasdorn
