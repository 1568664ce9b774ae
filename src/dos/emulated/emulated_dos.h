// What the hosts without DOS share in standing in for DOS 5.0: the interrupt vectors kept
// in a table, memory blocks from an arena, the extended error of the last failed call,
// the tail and environment handed over at the start, and the services that have no
// counterpart off DOS. Each such host derives from it and answers only what its own
// system does: files, programs, the console's video, the stack and the end.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dos/dos.h"
#include "dos/emulated/memory_arena.h"

namespace kvasdorn::dos::emulated {

class EmulatedDos : public Dos {
 public:
  EmulatedDos(const EmulatedDos&) = delete;
  EmulatedDos& operator=(const EmulatedDos&) = delete;

  Version GetVersion() final;
  FarPointer GetInterruptVector(std::uint8_t vector) final;
  void SetInterruptVector(std::uint8_t vector, FarPointer handler) final;
  FarPointer TrapHandler(std::uint8_t vector) final;
  std::uint16_t ResizeProgramBlock() final;
  Outcome<MemoryBlock> AllocateMemory(std::uint16_t paragraphs) final;
  std::uint16_t FreeMemory(MemoryBlock block) final;
  bool TakesEnvironmentCopy() final;
  Outcome<std::uint16_t> AllocateEnvironmentCopy(std::uint16_t paragraphs) final;
  void WriteEnvironmentCopy(std::uint16_t segment, std::size_t offset,
                            std::span<const std::uint8_t> bytes) final;
  std::span<const std::uint8_t> CommandTail() final;
  std::size_t ReadEnvironment(std::size_t offset, std::span<std::uint8_t> into) final;
  std::uint16_t GetExtendedError() final;

  void CheckInputStatus() final;
  bool BreakPending() final;
  std::size_t ParseFileName(std::span<const std::uint8_t> text, FileControlBlock& fcb) final;

  std::optional<ScreenMemory> LocateScreenMemory() final;
  ScreenCell ReadScreenCell(std::uint16_t index) final;
  void WriteScreenCell(std::uint16_t index, ScreenCell cell) final;

 protected:
  // `command_tail` ends in its CR; `environment_block` is name=value\0...\0.
  EmulatedDos(std::vector<std::uint8_t> command_tail, std::vector<std::uint8_t> environment_block);
  ~EmulatedDos() override = default;

  // Keeps `error` as the extended error of this failed call and returns it.
  std::uint16_t Refuse(std::uint16_t error);

 private:
  std::vector<std::uint8_t> command_tail_;
  std::vector<std::uint8_t> environment_block_;
  std::array<FarPointer, 256> interrupt_vectors_{};
  MemoryArena memory_;
  std::uint16_t extended_error_ = 0;
};

}  // namespace kvasdorn::dos::emulated
