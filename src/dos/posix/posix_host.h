// The POSIX host: what a POSIX system answers of the DOS services the program uses, on top
// of what every host without DOS shares. The members live in files by purpose: the
// process, files, programs, console; the tail and environment are built in
// tail_and_environment.cpp, the interpreter's arguments in interpreter_arguments.cpp.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dos/child_return_code.h"
#include "dos/dos.h"
#include "dos/emulated/emulated_dos.h"
#include "dos/posix/launch_hold.h"
#include "dos/posix_common/dos_names.h"
#include "dos/posix_common/errno_mapping.h"
#include "dos/posix_common/regular_file.h"

namespace kvasdorn::dos::posix {

// What the process brings with it, as POSIX hands it over.
struct HostStart {
  std::vector<std::string> arguments;  // argv[1..]
  // name=value entries, in order, each ended by a zero byte, and there as long as the host
  // (the program's are the process's own `environ`, taken as they are).
  std::span<const char* const> environment;
  std::string working_directory = ".";  // C:'s current directory, for relative DOS paths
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
  ErrnoContext context = ErrnoContext::File;
  EntrySeen seen = EntrySeen::NotLooked;  // what the name mapping's lstat found
  bool writes = false;                    // refused on a file the program holds deny-write
  bool empties = false;                   // cut to nothing once the checks have passed
  bool denies_writing = false;            // the program's other opens may not write it
  bool held = false;                      // held against other launches (a create)
};

class PosixHost final : public emulated::EmulatedDos {
 public:
  // The process (posix_host.cpp).
  explicit PosixHost(HostStart start);
  std::size_t StackRoom() override;
  [[noreturn]] void Terminate(std::uint8_t return_code) override;
  CommandSpelling Spelling() override { return {"kvasdorn", "'", "'\\''"}; }
  void AnswerQuery(std::string_view parameter) override;

  // Files (posix_files.cpp).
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

  // Programs (posix_exec.cpp).
  std::uint16_t Execute(std::string_view path, const ExecParameterBlock& block) override;
  std::uint16_t GetChildReturnCode() override;

  // Console (posix_console.cpp).
  VideoMode GetVideoMode() override;
  CursorPosition GetCursor() override;
  void SetCursor(CursorPosition position) override;
  void WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                       std::uint16_t count) override;
  void ScrollUp(std::uint8_t rows, std::uint8_t attribute) override;

 private:
  std::uint16_t RefuseErrno(int host_error, ErrnoContext context);         // posix_host.cpp
  std::uint16_t StartFailure(int host_error, const std::string& program);  // posix_exec.cpp

  // Steps of the file calls (posix_files.cpp).
  Outcome<Handle> OpenHostFile(const std::string& host_path, const HostOpen& request);
  // 0, or the DOS error that refuses the file the host has just opened.
  std::uint16_t CheckOpened(const RegularFile& file, const HostOpen& request);
  bool IsDeniedWriting(const FileIdentity& identity) const;
  Outcome<HostName> MapForFile(std::string_view path);
  // Where the handle stands: as last known, else as the host tells.
  std::optional<std::uint64_t> PositionOf(Handle handle);
  void MovedTo(Handle handle, std::optional<std::uint64_t> position);
  Outcome<std::uint16_t> CutAtPosition(Handle handle);

  std::span<const char* const> environment_;
  std::string working_directory_;
  struct MappedName {
    std::string dos_path;
    HostName name;
  };
  std::optional<MappedName> last_mapped_;          // the last name the file calls mapped
  std::map<Handle, FileIdentity> denied_writing_;  // the handles open deny-write
  // The handles the program opened, with their positions while known.
  std::map<Handle, std::optional<std::uint64_t>> positions_;
  ChildReturnCode child_return_code_;
  LaunchHold launch_hold_;  // the files the program created, until it ends
};

}  // namespace kvasdorn::dos::posix
