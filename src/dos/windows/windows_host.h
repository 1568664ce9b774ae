// The Windows host: DOS's services answered by the Win32 API through its ANSI
// functions. The members live in files by purpose: process and memory, files, programs,
// console.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dos/dos.h"
#include "dos/windows/handle_table.h"
#include "dos/windows/memory_arena.h"

namespace kvasdorn::dos::win32 {

class WindowsHost final : public Dos {
 public:
  WindowsHost();
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;
  ~WindowsHost() override;

  // Process and memory (windows_host.cpp).
  Version GetVersion() override;
  FarPointer GetInterruptVector(std::uint8_t vector) override;
  void SetInterruptVector(std::uint8_t vector, FarPointer handler) override;
  FarPointer TrapHandler(std::uint8_t vector) override;
  std::uint16_t ResizeProgramBlock() override;
  Outcome<MemoryBlock> AllocateMemory(std::uint16_t paragraphs) override;
  std::uint16_t FreeMemory(MemoryBlock block) override;
  std::span<const std::uint8_t> CommandTail() override;
  std::span<const std::uint8_t> EnvironmentBlock() override;
  std::size_t StackRoom() override;
  [[noreturn]] void Terminate(std::uint8_t return_code) override;
  std::uint16_t GetExtendedError() override;
  std::size_t ParseFileName(std::span<const std::uint8_t> text, FileControlBlock& fcb) override;

  // Files (windows_files.cpp).
  std::uint8_t GetCurrentDrive() override;
  Outcome<Handle> OpenFile(std::string_view path, std::uint8_t access) override;
  Outcome<Handle> CreateFile(std::string_view path, std::uint16_t attributes) override;
  Outcome<Handle> CreateNewFile(std::string_view path, std::uint16_t attributes) override;
  std::uint16_t CloseFile(Handle handle) override;
  Outcome<std::uint16_t> ReadFile(Handle handle, std::span<std::uint8_t> into) override;
  Outcome<std::uint16_t> WriteFile(Handle handle, std::span<const std::uint8_t> bytes) override;
  Outcome<std::uint32_t> SeekFile(Handle handle, std::uint32_t position) override;
  Outcome<std::uint16_t> GetDeviceInformation(Handle handle) override;

  // Programs (windows_programs.cpp).
  std::uint16_t Execute(std::string_view path, const ExecParameterBlock& block) override;
  std::uint16_t GetChildReturnCode() override;

  // Console (windows_console.cpp).
  void CheckInputStatus() override;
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
  // Keeps `error` as the extended error of the last failed call and returns it.
  std::uint16_t Refuse(std::uint16_t error);
  // CreateFileA with these arguments under a free DOS handle; like DOS, no file is
  // created or opened when no handle is free.
  Outcome<Handle> OpenNative(std::string_view path, std::uint32_t access, std::uint32_t share,
                             std::uint32_t disposition, std::uint32_t attributes);

  HandleTable handles_;
  MemoryArena memory_;
  std::vector<std::uint8_t> command_tail_;
  std::vector<std::uint8_t> environment_;
  std::array<FarPointer, 256> vectors_{};
  std::uint16_t extended_error_ = 0;
  std::uint16_t child_return_code_ = 0;
};

}  // namespace kvasdorn::dos::win32
