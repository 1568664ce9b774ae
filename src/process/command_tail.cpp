// Building the interpreter's command tail.
#include "process/command_tail.h"

#include <algorithm>

namespace kvasdorn {
namespace {

constexpr std::string_view kRunOnce = "/C ";
constexpr std::uint8_t kCarriageReturn = 0x0D;

}  // namespace

CommandTail BuildCommandTail(std::optional<std::string_view> text) {
  CommandTail tail;
  if (!text) {
    tail.bytes[0] = 0x00;
    tail.bytes[1] = kCarriageReturn;
    tail.size = 2;
    return tail;
  }
  const std::size_t length = std::min(text->size(), kLongestCommandText);
  tail.bytes[0] = static_cast<std::uint8_t>(kRunOnce.size() + length);
  std::copy(kRunOnce.begin(), kRunOnce.end(), tail.bytes.begin() + 1);
  std::copy_n(text->begin(), length, tail.bytes.begin() + kCommandTextOffset);
  tail.bytes[kCommandTextOffset + length] = kCarriageReturn;
  tail.size = kCommandTextOffset + length + 1;
  return tail;
}

}  // namespace kvasdorn
