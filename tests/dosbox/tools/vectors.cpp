// VECTORS FILE: writes the handlers of interrupts 0 and 4 into FILE (8 bytes: offset and
// segment of each), so that the DOSBox tests can compare them before and after a program.
#include "tool_file.h"

int main(int, char**) {
  using namespace kvasdorn::dosbox_tools;
  return WriteWholeFile(FileNameFromTail(), AsBytes(TrapVectors())) ? 0 : 1;
}
