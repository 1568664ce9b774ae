// The few ways the DOS program reaches the machine beyond C++: software interrupts with
// their registers, memory outside the program's own segment, and the runtime's traps.
// They are written in assembly (real_mode.S); everything else is C++. The assembly
// knows this file's struct and arrays only by the numbers in real_mode_layout.h: the
// static_asserts below hold them to the C++, so change the three files together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/dos.h"
#include "dos/native/real_mode_layout.h"

namespace kvasdorn::dos::native {

// The registers a DOS or BIOS call takes and gives back. DS goes back to the program's
// own segment after the call.
struct Registers {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
  std::uint32_t esi = 0;
  std::uint32_t edi = 0;
  std::uint16_t es = 0;
  std::uint8_t carry = 0;
  std::uint8_t unused = 0;
  std::uint16_t ds = 0;
  std::uint16_t unused_too = 0;
};

static_assert(offsetof(Registers, eax) == KVASDORN_REGISTERS_EAX);
static_assert(offsetof(Registers, ebx) == KVASDORN_REGISTERS_EBX);
static_assert(offsetof(Registers, ecx) == KVASDORN_REGISTERS_ECX);
static_assert(offsetof(Registers, edx) == KVASDORN_REGISTERS_EDX);
static_assert(offsetof(Registers, esi) == KVASDORN_REGISTERS_ESI);
static_assert(offsetof(Registers, edi) == KVASDORN_REGISTERS_EDI);
static_assert(offsetof(Registers, es) == KVASDORN_REGISTERS_ES);
static_assert(offsetof(Registers, carry) == KVASDORN_REGISTERS_CARRY);
static_assert(offsetof(Registers, ds) == KVASDORN_REGISTERS_DS);
static_assert(sizeof(Registers) == KVASDORN_REGISTERS_SIZE);
// The gates take their one argument, a near data pointer, as a 32-bit stack slot.
static_assert(KVASDORN_GATE_ARGUMENT == 8 * sizeof(std::uint32_t) + sizeof(std::uint32_t));

// The parts of a 32-bit register that DOS and the BIOS answer in: AX of EAX, and a byte
// of it (`shift` 8 gives AH).
inline std::uint16_t Low16(std::uint32_t value) { return static_cast<std::uint16_t>(value); }
inline std::uint8_t ByteOf(std::uint32_t value, unsigned shift) {
  return static_cast<std::uint8_t>(value >> shift);
}

}  // namespace kvasdorn::dos::native

// The program is built with its arguments passed in registers; the assembly's entry points
// take theirs on the stack, as their 32-bit slots above say.
#define KVASDORN_STACK_ARGUMENTS __attribute__((regparm(0)))

extern "C" {

// INT 21h and INT 10h. They survive DOS 2's EXEC, which keeps no register but CS:IP.
KVASDORN_STACK_ARGUMENTS void kvasdorn_int21(kvasdorn::dos::native::Registers* registers);
KVASDORN_STACK_ARGUMENTS void kvasdorn_int10(kvasdorn::dos::native::Registers* registers);

KVASDORN_STACK_ARGUMENTS std::uint16_t kvasdorn_far_peek16(std::uint32_t segment,
                                                           std::uint32_t offset);
KVASDORN_STACK_ARGUMENTS void kvasdorn_far_poke16(std::uint32_t segment, std::uint32_t offset,
                                                  std::uint32_t value);
KVASDORN_STACK_ARGUMENTS void kvasdorn_far_copy_in(std::uint32_t segment, std::uint32_t offset,
                                                   void* into, std::uint32_t count);
KVASDORN_STACK_ARGUMENTS void kvasdorn_far_copy_out(std::uint32_t segment, std::uint32_t offset,
                                                    const void* from, std::uint32_t count);

// The program's own handlers for the divide-error and overflow traps.
void kvasdorn_divide_trap();
void kvasdorn_overflow_trap();
// Where DOS goes once the process has ended, whatever ended it (PSP 0Ah).
void kvasdorn_terminate_hook();

// What the trap handlers and the terminate hook put back: offset, then segment, of the
// system's handlers for interrupts 0 and 4, and whether ours are installed now. The hook
// runs after DOS has let go of the process, when no C++ object is at hand any more.
extern volatile std::uint16_t kvasdorn_trap_original[4];
extern volatile std::uint8_t kvasdorn_trap_installed[2];
extern volatile std::uint16_t kvasdorn_original_terminate[2];
static_assert(sizeof(kvasdorn_trap_original) ==
              KVASDORN_TRAP_SLOTS * KVASDORN_TRAP_ORIGINAL_SLOT_BYTES);
static_assert(sizeof(kvasdorn_trap_installed) == KVASDORN_TRAP_SLOTS);
static_assert(KVASDORN_DIVIDE_ERROR_VECTOR == kvasdorn::dos::kDivideErrorVector);
static_assert(KVASDORN_OVERFLOW_VECTOR == kvasdorn::dos::kOverflowVector);
// The allocation strategy DOS had when the program started, and whether the program's
// own is in force now: the terminate hook puts the caller's back.
extern volatile std::uint16_t kvasdorn_caller_strategy;
extern volatile std::uint8_t kvasdorn_strategy_taken;

// The program's INT 23h while it runs: it notes the break in kvasdorn_break_seen, which
// the look before the COPY reads, and lets DOS go on.
void kvasdorn_break_handler();
extern volatile std::uint8_t kvasdorn_break_seen;

// The linker script's marks: the end of the program's data and its stack.
extern char kvasdorn_stack_bottom[];
extern char kvasdorn_program_end[];

// Entered by the trap handlers on the runtime's own stack; never returns.
[[noreturn]] KVASDORN_STACK_ARGUMENTS void kvasdorn_trap_entered(std::uint32_t vector,
                                                                 std::uint32_t offset);
// The end, with `return_code`, of whichever process a trap hit.
[[noreturn]] KVASDORN_STACK_ARGUMENTS void kvasdorn_end_after_trap(std::uint32_t return_code);
}
