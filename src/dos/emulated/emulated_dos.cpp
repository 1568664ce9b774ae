// The part of DOS that the hosts without DOS answer alike.
#include "dos/emulated/emulated_dos.h"

#include <algorithm>
#include <utility>

#include "dos/parse_file_name.h"

namespace kvasdorn::dos::emulated {

namespace {

// The program's DOS 3.0-and-later paths apply: create-new, the access byte, extended errors.
constexpr Version kReportedVersion{5, 0};

}  // namespace

EmulatedDos::EmulatedDos(std::vector<std::uint8_t> command_tail,
                         std::vector<std::uint8_t> environment_block)
    : command_tail_(std::move(command_tail)), environment_block_(std::move(environment_block)) {}

Version EmulatedDos::GetVersion() { return kReportedVersion; }

// No trap is ever entered off DOS; a vector is only kept so that a later Get gives back
// what was set, as DOS would.
FarPointer EmulatedDos::GetInterruptVector(std::uint8_t vector) {
  return interrupt_vectors_[vector];
}

void EmulatedDos::SetInterruptVector(std::uint8_t vector, FarPointer handler) {
  interrupt_vectors_[vector] = handler;
}

// The address only has to differ from the system's.
FarPointer EmulatedDos::TrapHandler(std::uint8_t vector) {
  return {0x0000, static_cast<std::uint16_t>(0x0100 + vector)};
}

// The interpreter gets memory of its own from the host; there is nothing to give up.
std::uint16_t EmulatedDos::ResizeProgramBlock() { return 0; }

Outcome<MemoryBlock> EmulatedDos::AllocateMemory(std::uint16_t paragraphs) {
  const Outcome<MemoryBlock> block = memory_.Allocate(paragraphs);
  if (block.Failed()) Refuse(block.error);
  return block;
}

std::uint16_t EmulatedDos::FreeMemory(MemoryBlock block) {
  const std::uint16_t error = memory_.Free(block);
  return error == 0 ? 0 : Refuse(error);
}

// A child's environment here is the host's own, made when it is started: the program
// builds none, and the refusal is no failure that DOS would remember.
bool EmulatedDos::TakesEnvironmentCopy() { return false; }

Outcome<std::uint16_t> EmulatedDos::AllocateEnvironmentCopy(std::uint16_t) {
  return {0, kInvalidFunction};
}

void EmulatedDos::WriteEnvironmentCopy(std::uint16_t, std::size_t, std::span<const std::uint8_t>) {}

std::span<const std::uint8_t> EmulatedDos::CommandTail() { return command_tail_; }

std::size_t EmulatedDos::ReadEnvironment(std::size_t offset, std::span<std::uint8_t> into) {
  if (offset >= environment_block_.size()) return 0;
  const std::size_t count = std::min(into.size(), environment_block_.size() - offset);
  std::copy_n(environment_block_.begin() + static_cast<std::ptrdiff_t>(offset), count,
              into.begin());
  return count;
}

std::uint16_t EmulatedDos::GetExtendedError() { return extended_error_; }

// A break typed at the console reaches the process without our asking: as a signal on
// POSIX, through the console's own Ctrl+C handler on Windows.
void EmulatedDos::CheckInputStatus() {}

// Nor does a break ever wait for the program to look: it has ended the process (POSIX's
// SIGINT) or gone to the console's handler by the time anything could ask.
bool EmulatedDos::BreakPending() { return false; }

std::size_t EmulatedDos::ParseFileName(std::span<const std::uint8_t> text, FileControlBlock& fcb) {
  return ParseFileNameIntoFcb(text, fcb);
}

// A terminal or a host console has no PC screen memory, and is never asked for a cell.
std::optional<ScreenMemory> EmulatedDos::LocateScreenMemory() { return std::nullopt; }

ScreenCell EmulatedDos::ReadScreenCell(std::uint16_t) { return {}; }

void EmulatedDos::WriteScreenCell(std::uint16_t, ScreenCell) {}

std::uint16_t EmulatedDos::Refuse(std::uint16_t error) {
  extended_error_ = error;
  return error;
}

}  // namespace kvasdorn::dos::emulated
