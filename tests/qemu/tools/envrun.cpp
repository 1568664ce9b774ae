// ENVRUN MODE PROGRAM TAIL: runs PROGRAM with TAIL as a caller that the shell cannot play,
// and ends with its exit status. The environment it hands over holds COMSPEC=A:\SEEN.COM,
// PATH=A:\ and PROMPT=$P$G and, by MODE, COPYCMD=/-Y:
//   N none, F first, M in the middle, L last;
//   B about 30 KB of further entries around it in the middle;
//   T<K> as B, with all free memory but K KiB held while PROGRAM runs;
// and writes it into CALLER.BIN in the current directory. Two modes load PROGRAM with
// ENVRUN's own environment, change what DOS made for it and only then start it:
//   C its environment block filled to its end with one COMSPEC= entry and no zero byte;
//   Z environment segment 0 in its PSP.
#include "qemu_tool.h"

namespace {

using kvasdorn::dos::native::NearOffset;
using kvasdorn::dos::native::OwnRegisters;
using kvasdorn::dos::native::ProgramSegment;
using kvasdorn::dos::native::Registers;

using kvasdorn::dos::native::kParagraphBytes;
using kvasdorn::dos::native::kPspEnvironmentSegment;
using kvasdorn::qemu_tools::kBlockSizeInArena;
using kvasdorn::qemu_tools::kParagraphsPerKib;
constexpr std::uint16_t kPspFirstFcb = 0x5C;
constexpr std::uint16_t kPspSecondFcb = 0x6C;
constexpr std::uint16_t kPspParentStack = 0x2E;
constexpr std::size_t kFillEntries = 150;  // each side of COPYCMD in B and T: 101 bytes each

// The parameter block of 4B00h and 4B01h, with 4B01h's answer after it.
struct [[gnu::packed]] ExecBlock {
  kvasdorn::dos::native::ExecBlockLayout exec;
  std::uint32_t stack = 0;  // SP, then SS
  std::uint32_t entry = 0;  // IP, then CS
};

// The environment, written where it is built: the place of the next byte.
class Environment {
 public:
  explicit Environment(std::uint16_t segment) : segment_(segment) {}
  void Add(std::string_view entry) {
    kvasdorn_far_copy_out(segment_, at_, entry.data(), entry.size());
    at_ += entry.size();
    Byte(0);
  }
  void Fill(char first, std::size_t count) {
    std::array<char, 101> entry{};
    for (std::size_t n = 0; n < count; ++n) {
      entry[0] = first;
      entry[1] = static_cast<char>('0' + n / 100);
      entry[2] = static_cast<char>('0' + n / 10 % 10);
      entry[3] = static_cast<char>('0' + n % 10);
      entry[4] = '=';
      for (std::size_t at = 5; at < entry.size(); ++at) entry[at] = 'E';
      Add({entry.data(), entry.size()});
    }
  }
  void End() { Byte(0); }
  std::size_t Size() const { return at_; }

 private:
  void Byte(char value) { kvasdorn_far_copy_out(segment_, at_++, &value, 1); }
  std::uint16_t segment_;
  std::size_t at_ = 0;
};

Registers Call(Registers registers) {
  kvasdorn_int21(&registers);
  return registers;
}

std::uint16_t Allocate(std::uint16_t paragraphs) {
  Registers allocate = OwnRegisters(0x4800);
  allocate.ebx = paragraphs;
  const Registers result = Call(allocate);
  return result.carry ? 0 : static_cast<std::uint16_t>(result.eax);
}

void Free(std::uint16_t segment) {
  Registers free = OwnRegisters(0x4900);
  free.es = segment;
  Call(free);
}

std::uint16_t LargestFree() {
  Registers probe = OwnRegisters(0x4800);
  probe.ebx = 0xFFFF;
  return static_cast<std::uint16_t>(Call(probe).ebx);
}

std::uint16_t BuildEnvironment(char mode) {
  const std::uint16_t segment = Allocate(0x800);
  Environment environment(segment);
  const bool big = mode == 'B' || mode == 'T';
  if (mode == 'F') environment.Add("COPYCMD=/-Y");
  environment.Add("COMSPEC=A:\\SEEN.COM");
  if (big) environment.Fill('F', kFillEntries);
  if (mode == 'M' || big) environment.Add("COPYCMD=/-Y");
  if (big) environment.Fill('G', kFillEntries);
  environment.Add("PATH=A:\\");
  environment.Add("PROMPT=$P$G");
  if (mode == 'L') environment.Add("COPYCMD=/-Y");
  environment.End();
  kvasdorn::qemu_tools::OutputFile caller("CALLER.BIN");
  caller.WriteFar(segment, 0, environment.Size());
  return segment;
}

// The loaded program's environment, filled to its block's end with "COMSPEC=A:\AAAA...".
void CutEnvironment(std::uint16_t psp) {
  const std::uint16_t segment = kvasdorn_far_peek16(psp, kPspEnvironmentSegment);
  const std::uint32_t bytes =
      std::uint32_t{kvasdorn_far_peek16(segment - 1, kBlockSizeInArena)} * kParagraphBytes;
  constexpr std::string_view kStart = "COMSPEC=A:\\";
  kvasdorn_far_copy_out(segment, 0, kStart.data(), kStart.size());
  const char letter = 'A';
  for (std::uint32_t at = kStart.size(); at < bytes; ++at) {
    kvasdorn_far_copy_out(segment, at, &letter, 1);
  }
}

}  // namespace

extern "C" {
// Starts the program that 4B01h loaded, on its own stack, with DS and ES on its PSP, and
// comes back here when it ends: its terminate address is made ours.
KVASDORN_STACK_ARGUMENTS void envrun_start(std::uint32_t psp, std::uint32_t stack,
                                           std::uint32_t entry);
}

asm(R"(
        .section .text.envrun_start,"ax",@progbits
        .globl envrun_start
envrun_start:
        pushal
        movl %esp, %cs:envrun_saved_esp
        movl 36(%esp), %eax
        movl 40(%esp), %ebx
        movl 44(%esp), %ecx
        movl %ecx, %cs:envrun_entry
        movw %ax, %es
        movw $envrun_landing, %es:0x0A
        movw %cs, %es:0x0C
        movw %ax, %ds
        movl %ebx, %edx
        shrl $16, %edx
        cli
        movw %dx, %ss
        movzwl %bx, %esp
        sti
        popw %ax
        cld
        ljmpw *%cs:envrun_entry
envrun_landing:
        cli
        movw %cs, %ax
        movw %ax, %ss
        movl %cs:envrun_saved_esp, %esp
        sti
        movw %ax, %ds
        movw %ax, %es
        cld
        popal
        retl
        .data
        .balign 4
envrun_saved_esp:
        .long 0
envrun_entry:
        .long 0
        .bss
        .balign 16
        .globl envrun_dos_frame
envrun_dos_frame:
        .skip 256
        .text
)");

extern "C" char envrun_dos_frame[];

int main(int, char**) {
  using namespace kvasdorn::qemu_tools;
  std::string_view rest = CommandTail();
  const std::string_view mode = NextWord(rest);
  const std::string_view program = NextWord(rest);
  const ExecTail tail = ExecTailOf(rest);
  std::array<char, 81> path{};
  for (std::size_t at = 0; at < program.size() && at + 1 < path.size(); ++at)
    path[at] = program[at];

  Registers shrink = OwnRegisters(0x4A00);
  shrink.ebx = (reinterpret_cast<std::uintptr_t>(kvasdorn_program_end) + kParagraphBytes - 1) /
               kParagraphBytes;
  Call(shrink);
  const char kind = mode.empty() ? 'N' : mode[0];
  const bool load_only = kind == 'C' || kind == 'Z';
  const std::uint16_t environment = load_only ? 0 : BuildEnvironment(kind);
  std::uint16_t held = 0;
  if (kind == 'T') {
    const std::uint16_t leave = Decimal(mode.substr(1)) * kParagraphsPerKib;
    const std::uint16_t largest = LargestFree();
    if (largest > leave) held = Allocate(largest - leave);
  }

  const std::uint16_t own = ProgramSegment();
  ExecBlock block{
      {environment, NearOffset(tail.bytes.data()), own, kPspFirstFcb, own, kPspSecondFcb, own}};
  Registers exec = OwnRegisters(load_only ? 0x4B01 : 0x4B00);
  exec.edx = NearOffset(path.data());
  exec.ebx = NearOffset(&block);
  const Registers result = Call(exec);
  if (!result.carry && load_only) {
    const auto psp = static_cast<std::uint16_t>(block.entry >> 16);
    if (kind == 'C') CutEnvironment(psp);
    if (kind == 'Z') kvasdorn_far_poke16(psp, kPspEnvironmentSegment, 0);
    // DOS comes back to a parent through the stack its PSP keeps; ours is a spare one.
    kvasdorn_far_poke16(own, kPspParentStack, NearOffset(envrun_dos_frame + 128));
    kvasdorn_far_poke16(own, kPspParentStack + 2, own);
    envrun_start(psp, block.stack, block.entry);
  }
  if (held != 0) Free(held);
  if (environment != 0) Free(environment);
  if (result.carry) return 255;
  return static_cast<std::uint8_t>(Call(OwnRegisters(0x4D00)).eax);
}
