// The DOS host: every service of the interface is the DOS or BIOS call named beside it in
// dos.h, made from a .COM program whose code, data and stack share one segment.
#pragma once

#include <array>
#include <cstdint>

#include "dos/dos.h"
#include "dos/native/real_mode.h"

namespace kvasdorn::dos::native {

class NativeHost final : public Dos {
 public:
  NativeHost();
  NativeHost(const NativeHost&) = delete;
  NativeHost& operator=(const NativeHost&) = delete;

  Version GetVersion() override;
  FarPointer GetInterruptVector(std::uint8_t vector) override;
  void SetInterruptVector(std::uint8_t vector, FarPointer handler) override;
  FarPointer TrapHandler(std::uint8_t vector) override;
  std::uint16_t ResizeProgramBlock() override;
  Outcome<MemoryBlock> AllocateMemory(std::uint16_t paragraphs) override;
  std::uint16_t FreeMemory(MemoryBlock block) override;
  Outcome<std::uint16_t> AllocateEnvironmentCopy(std::uint16_t paragraphs) override;
  void WriteEnvironmentCopy(std::uint16_t segment, std::size_t offset,
                            std::span<const std::uint8_t> bytes) override;
  std::span<const std::uint8_t> CommandTail() override;
  std::size_t ReadEnvironment(std::size_t offset, std::span<std::uint8_t> into) override;
  std::size_t StackRoom() override;
  [[noreturn]] void Terminate(std::uint8_t return_code) override;

  std::uint8_t GetCurrentDrive() override;
  Outcome<Handle> OpenFile(std::string_view path, std::uint8_t access) override;
  Outcome<Handle> CreateFile(std::string_view path, std::uint16_t attributes) override;
  Outcome<Handle> CreateNewFile(std::string_view path, std::uint16_t attributes) override;
  std::uint16_t CloseFile(Handle handle) override;
  Outcome<std::uint16_t> ReadFile(Handle handle, std::span<std::uint8_t> into) override;
  Outcome<std::uint16_t> WriteFile(Handle handle, std::span<const std::uint8_t> bytes) override;
  Outcome<std::uint32_t> SeekFile(Handle handle, std::uint32_t position) override;
  Outcome<std::uint32_t> SeekFileEnd(Handle handle) override;
  Outcome<std::uint16_t> GetDeviceInformation(Handle handle) override;
  std::uint16_t GetExtendedError() override;
  Outcome<DiskSpace> GetDiskFreeSpace(std::uint8_t drive) override;

  void CheckInputStatus() override;
  bool BreakPending() override;
  std::size_t ParseFileName(std::span<const std::uint8_t> text, FileControlBlock& fcb) override;
  std::uint16_t Execute(std::string_view path, const ExecParameterBlock& block) override;
  std::uint16_t GetChildReturnCode() override;

  VideoMode GetVideoMode() override;
  CursorPosition GetCursor() override;
  void SetCursor(CursorPosition position) override;
  void WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                       std::uint16_t count) override;
  void ScrollUp(std::uint8_t rows, std::uint8_t attribute) override;
  std::optional<ScreenMemory> LocateScreenMemory() override;
  ScreenCell ReadScreenCell(std::uint16_t index) override;
  void WriteScreenCell(std::uint16_t index, ScreenCell cell) override;

 private:
  // INT 21h; a failed call's error is kept for DOS 2, which has no function 59h.
  Registers CallDos(Registers registers);
  Outcome<std::uint16_t> AllocateBlock(std::uint16_t paragraphs);
  void FillHole(std::uint16_t segment);
  void Resize(std::uint16_t segment, std::uint16_t paragraphs);
  Outcome<Handle> OpenOrCreate(std::uint16_t function, std::string_view path, std::uint16_t cx);
  // DOS's allocation strategy: first fit for the program's own blocks, the caller's for
  // the interpreter's.
  void TakeFirstFit();
  void SetStrategy(std::uint16_t strategy);
  void LendStrategyBack();
  void RetakeFirstFit();
  // Breaks are noted by the program's own INT 23h, but for the interpreter's run.
  void NoteBreaks();
  void LendBreaksBack();
  void RetakeBreaks();

  std::uint16_t environment_segment_ = 0;
  std::size_t environment_reach_ = 0;
  bool strategy_lent_ = false;
  FarPointer system_break_handler_;
  Version version_;
  static constexpr std::uint8_t kDriveNotAsked = 0xFF;
  std::uint8_t current_drive_ = kDriveNotAsked;
  bool dos1_ = false;
  std::uint16_t last_error_ = 0;
  std::uint8_t video_page_ = 0;
  std::uint8_t columns_ = 80;
  std::uint8_t rows_ = 25;
  std::uint16_t screen_segment_ = 0;
  std::uint16_t screen_offset_ = 0;
};

// The program's segment (CS, which is DS, ES and SS too) and a near pointer's offset in it.
std::uint16_t ProgramSegment();
inline std::uint16_t NearOffset(const void* pointer) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}
// A register set whose data segments are the program's own.
Registers OwnRegisters(std::uint16_t ax);

}  // namespace kvasdorn::dos::native
