// HOG K: stays resident holding all of its memory block but K KiB, so that the next
// program finds conventional memory nearly all taken.
#include "qemu_tool.h"

namespace {
constexpr std::uint16_t kBlockSizeInArena = 3;
constexpr std::uint16_t kParagraphsPerKib = 64;
constexpr std::uint16_t kPspParagraphs = 16;
}  // namespace

int main(int, char**) {
  using namespace kvasdorn::qemu_tools;
  using kvasdorn::dos::native::ProgramSegment;
  std::string_view rest = CommandTail();
  const std::uint16_t leave = Decimal(NextWord(rest)) * kParagraphsPerKib;
  const std::uint16_t own = kvasdorn_far_peek16(ProgramSegment() - 1, kBlockSizeInArena);
  kvasdorn::dos::native::Registers stay = kvasdorn::dos::native::OwnRegisters(0x3100);
  stay.edx = own > leave + kPspParagraphs ? own - leave : kPspParagraphs;
  kvasdorn_int21(&stay);
  return 1;
}
