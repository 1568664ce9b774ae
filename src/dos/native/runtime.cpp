// What a freestanding C++ program needs from a runtime, on DOS: the memory functions the
// compiler calls, the handlers of the traps, and the hooks the standard library calls
// where a hosted program would throw. Each fault ends the program with a fatal report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/dos.h"
#include "dos/fatal_report.h"
#include "dos/native/native_host.h"

namespace kvasdorn::dos::native {
namespace {

// What the trap handlers found in the vectors goes back, so that nothing of the program
// stays in them however it ends.
void PutBackTraps() {
  for (std::size_t slot = 0; slot < 2; ++slot) {
    if (!kvasdorn_trap_installed[slot]) continue;
    kvasdorn_trap_installed[slot] = 0;
    Registers registers = OwnRegisters(static_cast<std::uint16_t>(0x2500 | (slot * 4)));
    registers.ds = kvasdorn_trap_original[slot * 2 + 1];
    registers.edx = kvasdorn_trap_original[slot * 2];
    kvasdorn_int21(&registers);
  }
}

void ReportFault(std::string_view message, std::uint16_t offset) {
  PutBackTraps();
  const FatalReport report = BuildFatalReport(message, "", offset);
  Registers registers = OwnRegisters(0x4000);
  registers.ebx = kStandardError;
  registers.ecx = static_cast<std::uint16_t>(report.Size());
  registers.edx = NearOffset(report.View().data());
  kvasdorn_int21(&registers);
}

[[noreturn]] void EndWithFault(std::string_view message, const void* where) {
  ReportFault(message, NearOffset(where));
  Registers registers = OwnRegisters(0x4C00 | kFatalReturnCode);
  kvasdorn_int21(&registers);
  __builtin_unreachable();
}

}  // namespace
}  // namespace kvasdorn::dos::native

using kvasdorn::dos::native::EndWithFault;

extern "C" {

void kvasdorn_trap_entered(std::uint32_t vector, std::uint32_t offset) {
  kvasdorn::dos::native::ReportFault(vector == 0 ? "Divide error" : "Arithmetic overflow",
                                     static_cast<std::uint16_t>(offset));
  kvasdorn_end_after_trap(kvasdorn::dos::kFatalReturnCode);
  __builtin_unreachable();
}

// The compiler's own calls. Offsets and counts stay below 64 KiB, so the 16-bit string
// instructions cover them.
void* memcpy(void* to, const void* from, std::size_t count) noexcept {
  void* const result = to;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
  return result;
}

void* memmove(void* to, const void* from, std::size_t count) noexcept {
  auto* const target = static_cast<unsigned char*>(to);
  const auto* const source = static_cast<const unsigned char*>(from);
  if (target <= source || target >= source + count) return memcpy(to, from, count);
  unsigned char* last_to = target + count - 1;
  const unsigned char* last_from = source + count - 1;
  asm volatile("std\n\trep movsb\n\tcld"
               : "+D"(last_to), "+S"(last_from), "+c"(count)
               :
               : "memory");
  return to;
}

void* memset(void* to, int value, std::size_t count) noexcept {
  void* const result = to;
  asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
  return result;
}

int memcmp(const void* left, const void* right, std::size_t count) noexcept {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// One turn of a string instruction a byte, where a loop takes four: the names, the lines
// and the environment are searched with it.
void* memchr(const void* in, int value, std::size_t count) noexcept {
  if (count == 0) return nullptr;
  const auto* at = static_cast<const unsigned char*>(in);
  asm volatile("repne scasb" : "+D"(at), "+c"(count) : "a"(value) : "memory", "cc");
  if (at[-1] != static_cast<unsigned char>(value)) return nullptr;
  return const_cast<unsigned char*>(at - 1);
}

std::size_t strlen(const char* text) noexcept {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

void abort() noexcept { EndWithFault("Program aborted", __builtin_return_address(0)); }

void __cxa_pure_virtual() { EndWithFault("Program aborted", __builtin_return_address(0)); }

}  // extern "C"

// Only the deleting destructors of the interface's classes name these; nothing deletes.
void operator delete(void*) noexcept {
  EndWithFault("Program aborted", __builtin_return_address(0));
}
void operator delete(void*, std::size_t) noexcept {
  EndWithFault("Program aborted", __builtin_return_address(0));
}

namespace std {

void __throw_out_of_range_fmt(const char*, ...) {
  EndWithFault("Range check error", __builtin_return_address(0));
}
void __throw_out_of_range(const char*) {
  EndWithFault("Range check error", __builtin_return_address(0));
}
void __throw_length_error(const char*) {
  EndWithFault("Range check error", __builtin_return_address(0));
}
void __throw_logic_error(const char*) {
  EndWithFault("Program aborted", __builtin_return_address(0));
}
void __throw_bad_alloc() {
  EndWithFault(kvasdorn::dos::kInsufficientMemoryMessage, __builtin_return_address(0));
}

}  // namespace std
