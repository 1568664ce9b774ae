// STRATEGY FILE [N]: writes DOS's memory allocation strategy (function 5800h, 2 bytes)
// into FILE, then sets strategy N (5801h) when one is given, so that the DOSBox tests can
// leave DOS at last fit for a program and see afterwards what it left behind.
#include "tool_file.h"

namespace {

// The digit after the file name, if any.
int StrategyFromTail() {
  const auto* tail =
      reinterpret_cast<const char*>(std::uintptr_t{kvasdorn::dos::native::kPspCommandTail});
  while (*tail == ' ') ++tail;
  while (*tail != ' ' && *tail != '\r') ++tail;
  while (*tail == ' ') ++tail;
  return *tail >= '0' && *tail <= '9' ? *tail - '0' : -1;
}

}  // namespace

int main(int, char**) {
  using namespace kvasdorn::dosbox_tools;
  using kvasdorn::dos::native::OwnRegisters;
  using kvasdorn::dos::native::Registers;
  Registers get = OwnRegisters(0x5800);
  kvasdorn_int21(&get);
  const std::array<std::uint16_t, 1> strategy{static_cast<std::uint16_t>(get.eax)};
  const bool written = WriteWholeFile(FileNameFromTail(),
                                      {reinterpret_cast<const std::uint8_t*>(strategy.data()), 2});
  if (const int wanted = StrategyFromTail(); wanted >= 0) {
    Registers set = OwnRegisters(0x5801);
    set.ebx = static_cast<std::uint32_t>(wanted);
    kvasdorn_int21(&set);
  }
  return written && !get.carry ? 0 : 1;
}
