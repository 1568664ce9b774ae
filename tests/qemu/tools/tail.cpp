// TAIL: writes its command tail (without the CR) into TAIL.TXT in the current directory:
// a stand-in for a door, to show what a batch file started it with.
#include "qemu_tool.h"

int main(int, char**) {
  using namespace kvasdorn::qemu_tools;
  const std::string_view tail = CommandTail();
  kvasdorn::dosbox_tools::FileName name{'T', 'A', 'I', 'L', '.', 'T', 'X', 'T'};
  return kvasdorn::dosbox_tools::WriteWholeFile(
             name, {reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size()})
             ? 0
             : 1;
}
