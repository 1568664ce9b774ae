// The Windows host: what the Win32 API answers, through its ANSI functions, of DOS's
// services, on top of what every host without DOS shares. The members live in files by
// purpose: the process, files, programs, console.
#pragma once

#include <cstdint>

#include "dos/child_return_code.h"
#include "dos/dos.h"
#include "dos/emulated/emulated_dos.h"
#include "dos/windows/handle_table.h"
#include "dos/windows/launch_hold.h"

namespace kvasdorn::dos::windows {

class WindowsHost final : public emulated::EmulatedDos {
 public:
  WindowsHost();
  ~WindowsHost() override;

  // The process (windows_host.cpp).
  std::size_t StackRoom() override;
  [[noreturn]] void Terminate(std::uint8_t return_code) override;
  CommandSpelling Spelling() override { return {"kvasdorn", "", ""}; }
  void AnswerQuery(std::string_view parameter) override;

  // Files (windows_files.cpp).
  std::uint8_t GetCurrentDrive() override;
  Outcome<Handle> OpenFile(std::string_view path, std::uint8_t access) override;
  Outcome<Handle> CreateFile(std::string_view path, std::uint16_t attributes) override;
  Outcome<Handle> CreateNewFile(std::string_view path, std::uint16_t attributes) override;
  std::uint16_t CloseFile(Handle handle) override;
  Outcome<std::uint16_t> ReadFile(Handle handle, std::span<std::uint8_t> into) override;
  Outcome<std::uint16_t> WriteFile(Handle handle, std::span<const std::uint8_t> bytes) override;
  Outcome<std::uint32_t> SeekFile(Handle handle, std::uint32_t position) override;
  Outcome<std::uint32_t> SeekFileEnd(Handle handle) override;
  Outcome<DiskSpace> GetDiskFreeSpace(std::uint8_t drive) override;
  Outcome<std::uint16_t> GetDeviceInformation(Handle handle) override;

  // Programs (windows_programs.cpp).
  std::uint16_t Execute(std::string_view path, const ExecParameterBlock& block) override;
  std::uint16_t GetChildReturnCode() override;

  // Console (windows_console.cpp).
  VideoMode GetVideoMode() override;
  CursorPosition GetCursor() override;
  void SetCursor(CursorPosition position) override;
  void WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                       std::uint16_t count) override;
  void ScrollUp(std::uint8_t rows, std::uint8_t attribute) override;

 private:
  // CreateFileA with these arguments under a free DOS handle; like DOS, no file is
  // created or opened when no handle is free.
  Outcome<Handle> OpenNative(std::string_view path, std::uint32_t access, std::uint32_t share,
                             std::uint32_t disposition, std::uint32_t attributes);

  // A created file, held against other launches until the program ends.
  Outcome<Handle> CreateHeld(std::string_view path, std::uint32_t disposition,
                             std::uint16_t attributes);

  HandleTable handles_;
  LaunchHold launch_hold_;  // the files the program created, until it ends
  ChildReturnCode child_return_code_;
};

}  // namespace kvasdorn::dos::windows
