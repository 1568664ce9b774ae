// STRAT N: leaves DOS's allocation strategy at N (0 first fit, 1 best fit, 2 last fit),
// as another program may have left it.
#include "qemu_tool.h"

int main(int, char**) {
  using namespace kvasdorn::qemu_tools;
  std::string_view rest = CommandTail();
  kvasdorn::dos::native::Registers set = kvasdorn::dos::native::OwnRegisters(0x5801);
  set.ebx = Decimal(NextWord(rest));
  kvasdorn_int21(&set);
  return set.carry ? 1 : 0;
}
