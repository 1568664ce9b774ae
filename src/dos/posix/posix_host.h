// The POSIX host: the DOS services the program uses, answered by a POSIX system.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/posix/dos_names.h"
#include "dos/posix/errno_mapping.h"

namespace kvasdorn::dos::posix {

// What the process brings with it, as POSIX hands it over.
struct HostStart {
  std::vector<std::string> arguments;    // argv[1..]
  std::vector<std::string> environment;  // name=value entries, in order
  std::string working_directory = ".";   // C:'s current directory, for relative DOS paths
};

// One host file, whatever names lead to it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// How a DOS open or create becomes a host open.
struct HostOpen {
  int flags = 0;
  unsigned mode = 0;
  ErrnoContext context = ErrnoContext::kFile;
  bool writes = false;          // refused on a file the program holds deny-write
  bool empties = false;         // cut to nothing once the checks have passed
  bool denies_writing = false;  // the program's other opens may not write it
};

class PosixHost final : public Dos {
 public:
  explicit PosixHost(HostStart start);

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

  std::uint8_t GetCurrentDrive() override;
  Outcome<Handle> OpenFile(std::string_view path, std::uint8_t access) override;
  Outcome<Handle> CreateFile(std::string_view path, std::uint16_t attributes) override;
  Outcome<Handle> CreateNewFile(std::string_view path, std::uint16_t attributes) override;
  std::uint16_t CloseFile(Handle handle) override;
  Outcome<std::uint16_t> ReadFile(Handle handle, std::span<std::uint8_t> into) override;
  Outcome<std::uint16_t> WriteFile(Handle handle, std::span<const std::uint8_t> bytes) override;
  Outcome<std::uint32_t> SeekFile(Handle handle, std::uint32_t position) override;
  Outcome<std::uint16_t> GetDeviceInformation(Handle handle) override;
  std::uint16_t GetExtendedError() override;

  void CheckInputStatus() override;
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
  // Records `error` as the extended error of this failed call and returns it.
  std::uint16_t Refuse(std::uint16_t error);
  std::uint16_t RefuseErrno(int host_error, ErrnoContext context);
  Outcome<Handle> OpenHostFile(const std::string& host_path, const HostOpen& request);
  // 0, or the DOS error that refuses the file the host has just opened.
  std::uint16_t CheckOpened(int descriptor, const HostOpen& request);
  bool IsDeniedWriting(int descriptor) const;
  Outcome<HostName> MapForFile(std::string_view path);
  std::uint16_t StartFailure(int host_error, const std::string& program);

  std::vector<std::uint8_t> command_tail_;
  std::vector<std::string> environment_;
  std::vector<std::uint8_t> environment_block_;
  std::string working_directory_;
  std::array<FarPointer, 256> interrupt_vectors_{};
  std::map<std::uint16_t, std::vector<std::uint8_t>> memory_blocks_;
  std::map<Handle, FileIdentity> denied_writing_;  // the handles open deny-write
  std::uint16_t next_segment_;
  std::uint16_t extended_error_ = 0;
  std::uint16_t child_return_code_ = 0;
};

// When the command tail is --help or --version: prints the answer and ends the process
// with exit status 0. Returns for every other tail.
void AnswerQueryAndExit(PosixHost& host);

}  // namespace kvasdorn::dos::posix
