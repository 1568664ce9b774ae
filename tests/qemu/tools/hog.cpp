// HOG K [F]: stays resident holding all of its memory block but K KiB, so that the next
// program finds conventional memory nearly all taken; with F, also holding every one of
// DOS's file handles but F (it opens NUL until DOS refuses), so that it finds few.
#include "qemu_tool.h"

namespace {

using kvasdorn::dos::native::OwnRegisters;
using kvasdorn::dos::native::Registers;

using kvasdorn::qemu_tools::kBlockSizeInArena;
using kvasdorn::qemu_tools::kParagraphsPerKib;
constexpr std::uint16_t kPspParagraphs = 16;
constexpr std::size_t kMostHandles = 20;

void TakeHandlesBut(std::uint16_t free) {
  static constexpr char kNul[] = "NUL";
  std::array<std::uint16_t, kMostHandles> taken{};
  std::size_t count = 0;
  while (count < taken.size()) {
    Registers open = OwnRegisters(0x3D00);
    open.edx = kvasdorn::dos::native::NearOffset(kNul);
    kvasdorn_int21(&open);
    if (open.carry) break;
    taken[count++] = static_cast<std::uint16_t>(open.eax);
  }
  for (std::size_t given = 0; given < free && count > 0; ++given) {
    Registers close = OwnRegisters(0x3E00);
    close.ebx = taken[--count];
    kvasdorn_int21(&close);
  }
}

}  // namespace

int main(int, char**) {
  using namespace kvasdorn::qemu_tools;
  std::string_view rest = CommandTail();
  const std::uint16_t leave = Decimal(NextWord(rest)) * kParagraphsPerKib;
  const std::string_view handles = NextWord(rest);
  if (!handles.empty()) TakeHandlesBut(Decimal(handles));
  const std::uint16_t own =
      kvasdorn_far_peek16(kvasdorn::dos::native::ProgramSegment() - 1, kBlockSizeInArena);
  Registers stay = OwnRegisters(0x3100);
  stay.edx = own > leave + kPspParagraphs ? own - leave : kPspParagraphs;
  kvasdorn_int21(&stay);
  return 1;
}
