// QEXIT: ends QEMU from inside, through its isa-debug-exit device, once the batch is done.
#include "qemu_tool.h"

namespace {
constexpr std::uint16_t kDebugExitPort = 0xF4;
}

int main(int, char**) {
  kvasdorn::qemu_tools::OutByte(kDebugExitPort, 0);
  return 0;
}
