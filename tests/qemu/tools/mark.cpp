// MARK S NAME, MARK E NAME: forgets the keys typed so far and tells the build machine
// that the case starts, so that it types the case's keys, or that it ends, so that it
// stops. Before an end DOS writes what its buffers still hold, while the keys still answer
// the prompts that this may bring up.
#include "qemu_tool.h"

int main(int, char**) {
  using namespace kvasdorn::qemu_tools;
  std::string_view rest = CommandTail();
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.starts_with("E")) {
    kvasdorn::dos::native::Registers reset = kvasdorn::dos::native::OwnRegisters(0x0D00);
    kvasdorn_int21(&reset);
  }
  ForgetTypedKeys();
  Tell(rest);
  return 0;
}
