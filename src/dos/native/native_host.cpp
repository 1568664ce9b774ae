// The DOS host's start and its process services: version, vectors and the program's own
// traps, memory blocks that the program's near pointers can reach, the PSP's command tail
// and environment, and the end of the process.
#include "dos/native/native_host.h"

#include <algorithm>

#include "dos/dos_text.h"
#include "dos/host.h"
#include "dos/native/native_layout.h"

namespace kvasdorn::dos::native {
namespace {

constexpr std::uint16_t kVectorTable = 0x0000;
constexpr std::uint16_t kBreakEntry = 0x23 * 4;
constexpr std::size_t kMostHoles = 8;
// A memory control block: its mark, the owner's PSP (0: free), the size in paragraphs.
constexpr std::uint16_t kControlBlockOwner = 1;
constexpr std::uint16_t kControlBlockSize = 3;
constexpr std::uint16_t kFirstFitLowOnly = 0x0000;

template <typename T>
volatile T& InPsp(std::uint16_t offset) {
  return *reinterpret_cast<volatile T*>(static_cast<std::uintptr_t>(offset));
}

// Which of the two trap slots a vector has, if any.
std::optional<std::size_t> TrapSlot(std::uint8_t vector) {
  if (vector == kDivideErrorVector) return 0;
  if (vector == kOverflowVector) return 1;
  return std::nullopt;
}

void PutBreakHandler(FarPointer handler) {
  kvasdorn_far_poke16(kVectorTable, kBreakEntry, handler.offset);
  kvasdorn_far_poke16(kVectorTable, kBreakEntry + 2u, handler.segment);
}

std::uint16_t OffsetOfCode(void (*code)()) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(code));
}

// From now on DOS passes through our hook whenever the process ends, so that no way of
// ending leaves the program's traps installed.
void HookTermination() {
  kvasdorn_original_terminate[0] = InPsp<std::uint16_t>(kPspTerminateAddress);
  kvasdorn_original_terminate[1] = InPsp<std::uint16_t>(kPspTerminateAddress + 2);
  InPsp<std::uint16_t>(kPspTerminateAddress) = OffsetOfCode(kvasdorn_terminate_hook);
  InPsp<std::uint16_t>(kPspTerminateAddress + 2) = ProgramSegment();
}

}  // namespace

std::uint16_t ProgramSegment() {
  std::uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

Registers OwnRegisters(std::uint16_t ax) {
  Registers registers;
  registers.eax = ax;
  registers.ds = ProgramSegment();
  registers.es = registers.ds;
  return registers;
}

NativeHost::NativeHost() {
  NoteBreaks();
  // DOS 1 knows no function 30h and leaves AL at 0. A DOS that answers it at all has
  // handles, whatever major version it gives (a VERSION= setting may give 1). The answer
  // stays what it is for the process's life: it is asked once.
  const Registers version = CallDos(OwnRegisters(0x3000));
  version_ = {static_cast<std::uint8_t>(version.eax), ByteOf(version.eax, 8)};
  dos1_ = version_.major == 0;
  HookTermination();
  TakeFirstFit();
  environment_segment_ = InPsp<std::uint16_t>(kPspEnvironmentSegment);
  const auto control_block = static_cast<std::uint16_t>(environment_segment_ - 1);
  environment_reach_ = EnvironmentReach(
      environment_segment_, static_cast<std::uint8_t>(kvasdorn_far_peek16(control_block, 0)),
      kvasdorn_far_peek16(control_block, kControlBlockSize));
}

// Another program may have left DOS at last fit, which hands out blocks from the top of
// memory, far out of the program's reach. The program asks for first fit in conventional
// memory only; the caller's strategy goes back for the interpreter and, through the
// terminate hook, however the process ends. Without function 58h DOS has first fit alone.
void NativeHost::TakeFirstFit() {
  const Registers current = CallDos(OwnRegisters(0x5800));
  // A DOS without the function may leave AX as it was: only a strategy is taken for one.
  if (current.carry || !IsAllocationStrategy(Low16(current.eax))) return;
  kvasdorn_caller_strategy = Low16(current.eax);
  SetStrategy(kFirstFitLowOnly);
  kvasdorn_strategy_taken = 1;
}

void NativeHost::SetStrategy(std::uint16_t strategy) {
  Registers registers = OwnRegisters(0x5801);
  registers.ebx = strategy;
  CallDos(registers);
}

void NativeHost::LendStrategyBack() {
  if (!kvasdorn_strategy_taken) return;
  SetStrategy(kvasdorn_caller_strategy);
  kvasdorn_strategy_taken = 0;
  strategy_lent_ = true;
}

void NativeHost::RetakeFirstFit() {
  if (!strategy_lent_) return;
  strategy_lent_ = false;
  SetStrategy(kFirstFitLowOnly);
  kvasdorn_strategy_taken = 1;
}

Registers NativeHost::CallDos(Registers registers) {
  kvasdorn_int21(&registers);
  if (registers.carry) last_error_ = Low16(registers.eax);
  return registers;
}

Version NativeHost::GetVersion() { return version_; }

FarPointer NativeHost::GetInterruptVector(std::uint8_t vector) {
  // Function 35h came with DOS 2; before it, programs read the vector table themselves.
  if (dos1_) {
    const auto entry = static_cast<std::uint16_t>(vector * 4);
    return {kvasdorn_far_peek16(kVectorTable, entry + 2u),
            kvasdorn_far_peek16(kVectorTable, entry)};
  }
  const Registers result = CallDos(OwnRegisters(static_cast<std::uint16_t>(0x3500 | vector)));
  return {result.es, Low16(result.ebx)};
}

void NativeHost::SetInterruptVector(std::uint8_t vector, FarPointer handler) {
  if (const std::optional<std::size_t> slot = TrapSlot(vector)) {
    const bool ours = handler == TrapHandler(vector);
    if (ours && !kvasdorn_trap_installed[*slot]) {
      const FarPointer original = GetInterruptVector(vector);
      kvasdorn_trap_original[*slot * 2] = original.offset;
      kvasdorn_trap_original[*slot * 2 + 1] = original.segment;
    }
    kvasdorn_trap_installed[*slot] = ours ? 1 : 0;
  }
  Registers registers = OwnRegisters(static_cast<std::uint16_t>(0x2500 | vector));
  registers.ds = handler.segment;
  registers.edx = handler.offset;
  CallDos(registers);
}

FarPointer NativeHost::TrapHandler(std::uint8_t vector) {
  return {ProgramSegment(),
          OffsetOfCode(vector == kOverflowVector ? kvasdorn_overflow_trap : kvasdorn_divide_trap)};
}

// With BREAK ON DOS acts on a break at any call of the program's and ends it, and the
// status it leaves (FreeDOS: 3) reads as a speed to a batch file that then starts the
// door. So the program's INT 23h only notes the break, and the look before the COPY stops
// the run. It goes into the vector table itself, before the program's first DOS call, which
// would already act on a break typed ahead; DOS raises INT 23h only from within its own
// calls, so no break comes between the two words. DOS puts the caller's handler back from
// the PSP however the process ends.
void NativeHost::NoteBreaks() {
  system_break_handler_ = {kvasdorn_far_peek16(kVectorTable, kBreakEntry + 2u),
                           kvasdorn_far_peek16(kVectorTable, kBreakEntry)};
  RetakeBreaks();
}

// The interpreter's breaks are its own: it runs with the system's handler.
void NativeHost::LendBreaksBack() { PutBreakHandler(system_break_handler_); }

void NativeHost::RetakeBreaks() {
  PutBreakHandler({ProgramSegment(), OffsetOfCode(kvasdorn_break_handler)});
}

// Function 0Bh lets DOS see a Ctrl-C still waiting in the keyboard buffer (BREAK OFF).
bool NativeHost::BreakPending() {
  CheckInputStatus();
  return kvasdorn_break_seen != 0;
}

std::uint16_t NativeHost::ResizeProgramBlock() {
  Registers registers = OwnRegisters(0x4A00);
  registers.ebx = (reinterpret_cast<std::uintptr_t>(kvasdorn_program_end) + kParagraphBytes - 1) /
                  kParagraphBytes;
  const Registers result = CallDos(registers);
  return result.carry ? Low16(result.eax) : 0;
}

// DOS places a block in the first free memory that holds it, which may be a hole below the
// program, out of reach of its near pointers. Such a hole is filled and held while DOS is
// asked again, and everything held is given back at the end.
Outcome<MemoryBlock> NativeHost::AllocateMemory(std::uint16_t paragraphs) {
  std::array<std::uint16_t, kMostHoles> held{};
  std::size_t held_count = 0;
  Outcome<MemoryBlock> answer{{}, kInsufficientMemory};
  while (held_count < held.size()) {
    const Outcome<std::uint16_t> segment = AllocateBlock(paragraphs);
    if (segment.Failed()) {
      answer.error = segment.error;
      break;
    }
    const std::uint32_t bytes = std::uint32_t{paragraphs} * kParagraphBytes;
    const std::optional<std::uint16_t> offset =
        NearOffsetOfBlock(segment.value, ProgramSegment(), bytes);
    if (offset) {
      auto* const start = reinterpret_cast<std::uint8_t*>(std::uintptr_t{*offset});
      answer = {MemoryBlock{segment.value, std::span<std::uint8_t>(start, bytes)}, 0};
      break;
    }
    FillHole(segment.value);
    held[held_count++] = segment.value;
  }
  for (std::size_t i = 0; i < held_count; ++i) FreeMemory({held[i], {}});
  if (answer.Failed()) last_error_ = answer.error;
  return answer;
}

Outcome<std::uint16_t> NativeHost::AllocateBlock(std::uint16_t paragraphs) {
  RetakeFirstFit();
  Registers registers = OwnRegisters(0x4800);
  registers.ebx = paragraphs;
  const Registers result = CallDos(registers);
  if (result.carry) return {0, Low16(result.eax)};
  return {Low16(result.eax), 0};
}

// The control block behind the new one shows how far it can grow; where it shows
// nothing, asking for more than any block can hold tells.
void NativeHost::FillHole(std::uint16_t segment) {
  const auto own = static_cast<std::uint16_t>(segment - 1);
  const std::uint16_t paragraphs = kvasdorn_far_peek16(own, kControlBlockSize);
  const auto next = static_cast<std::uint16_t>(segment + paragraphs);
  const std::optional<std::uint16_t> room = HoleRoom(
      static_cast<std::uint8_t>(kvasdorn_far_peek16(own, 0)), paragraphs,
      static_cast<std::uint8_t>(kvasdorn_far_peek16(next, 0)),
      kvasdorn_far_peek16(next, kControlBlockOwner), kvasdorn_far_peek16(next, kControlBlockSize));
  if (room) {
    if (*room != paragraphs) Resize(segment, *room);
    return;
  }
  Registers probe = OwnRegisters(0x4A00);
  probe.es = segment;
  probe.ebx = 0xFFFF;
  const Registers largest = CallDos(probe);
  if (largest.carry) Resize(segment, Low16(largest.ebx));
}

void NativeHost::Resize(std::uint16_t segment, std::uint16_t paragraphs) {
  Registers grow = OwnRegisters(0x4A00);
  grow.es = segment;
  grow.ebx = paragraphs;
  CallDos(grow);
}

std::uint16_t NativeHost::FreeMemory(MemoryBlock block) {
  Registers registers = OwnRegisters(0x4900);
  registers.es = block.segment;
  const Registers result = CallDos(registers);
  return result.carry ? Low16(result.eax) : 0;
}

// Reached with far copies, the block may lie anywhere, a hole below the program included.
Outcome<std::uint16_t> NativeHost::AllocateEnvironmentCopy(std::uint16_t paragraphs) {
  return AllocateBlock(paragraphs);
}

void NativeHost::WriteEnvironmentCopy(std::uint16_t segment, std::size_t offset,
                                      std::span<const std::uint8_t> bytes) {
  kvasdorn_far_copy_out(segment, static_cast<std::uint32_t>(offset), bytes.data(),
                        static_cast<std::uint32_t>(bytes.size()));
}

std::span<const std::uint8_t> NativeHost::CommandTail() {
  const std::uint8_t* const tail =
      reinterpret_cast<const std::uint8_t*>(std::uintptr_t{kPspCommandTail});
  const std::uint8_t* const end = std::find(tail, tail + kLongestTail, kCarriageReturn);
  return {tail, std::min<std::size_t>(static_cast<std::size_t>(end - tail) + 1, kLongestTail)};
}

// Read where DOS keeps it: however large the environment, only what the search asks for
// comes into the program's segment.
std::size_t NativeHost::ReadEnvironment(std::size_t offset, std::span<std::uint8_t> into) {
  if (offset >= environment_reach_) return 0;
  const std::size_t count = std::min(into.size(), environment_reach_ - offset);
  kvasdorn_far_copy_in(environment_segment_, static_cast<std::uint32_t>(offset), into.data(),
                       static_cast<std::uint32_t>(count));
  return count;
}

std::size_t NativeHost::StackRoom() {
  std::uintptr_t stack;
  asm("movl %%esp, %0" : "=r"(stack));
  const std::uintptr_t bottom = reinterpret_cast<std::uintptr_t>(kvasdorn_stack_bottom);
  return stack > bottom ? stack - bottom : 0;
}

void NativeHost::Terminate(std::uint8_t return_code) {
  // DOS 1 ends a program with INT 20h, CS on its PSP: a .COM program's CS always is.
  if (dos1_) asm volatile("int $0x20");
  CallDos(OwnRegisters(static_cast<std::uint16_t>(0x4C00 | return_code)));
  __builtin_unreachable();
}

}  // namespace kvasdorn::dos::native

namespace kvasdorn::dos {

// DOS hands a .COM program nothing through argc and argv: the tail is in the PSP.
int RunOnHost(int /*argc*/, char** /*argv*/, HostedProgram program) {
  native::NativeHost host;
  program(host);
  return 0;
}

}  // namespace kvasdorn::dos
