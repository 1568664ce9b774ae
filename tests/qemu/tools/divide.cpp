// DIVIDE: divides by zero at once, with whatever handler the system has in vector 0: a
// stand-in for a command interpreter that faults.
#include <cstdint>

int main(int, char**) {
  volatile std::uint16_t divisor = 0;
  std::uint16_t low = 1;
  std::uint16_t high = 0;
  asm volatile("divw %2" : "+a"(low), "+d"(high) : "r"(divisor));
  return 0;
}
