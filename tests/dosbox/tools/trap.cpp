// TRAP FILE: stands up the DOS host, installs the program's trap handlers the way its
// start-up does, writes the vectors as they now are into FILE and divides by zero, so
// that the DOSBox tests see a trap taken, reported and undone.
#include "dos/dos.h"
#include "dos/host.h"
#include "tool_file.h"

namespace {

using kvasdorn::dos::kDivideErrorVector;
using kvasdorn::dos::kOverflowVector;

void DivideByZero(kvasdorn::dos::Dos& host) {
  using namespace kvasdorn::dosbox_tools;
  const FileName name = FileNameFromTail();
  for (const std::uint8_t vector : {kDivideErrorVector, kOverflowVector}) {
    static_cast<void>(host.GetInterruptVector(vector));  // asked first, as the program does
    host.SetInterruptVector(vector, host.TrapHandler(vector));
  }
  WriteWholeFile(name, AsBytes(TrapVectors()));
  // The processor's own instruction: a division by zero in C++ is one the compiler may
  // turn into anything but the trap.
  volatile std::uint32_t divisor = 0;
  std::uint32_t low = 1;
  std::uint32_t high = 0;
  asm volatile("divl %2" : "+a"(low), "+d"(high) : "r"(divisor));
}

}  // namespace

int main(int argc, char** argv) { return kvasdorn::dos::RunOnHost(argc, argv, DivideByZero); }
