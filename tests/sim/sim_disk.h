// The simulated PC's disk: drives with directories and files in memory, a current
// drive and a current directory per drive, handles with positions, access modes and
// DOS's file sharing, and the conditions a real disk meets: write protection, a drive
// that is not ready, read-only files, a limited number of handles, little space left.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace kvasdorn::sim {

// The access byte of function 3Dh, as the disk's opens take it.
using dos::kAccessModeMask;
using dos::kDenyAll;
using dos::kDenyNone;
using dos::kDenyRead;
using dos::kDenyWrite;
using dos::kReadAccess;
using dos::kReadWriteAccess;
using dos::kSharingModeMask;
using dos::kWriteAccess;

using dos::kInvalidAccess;

class SimDisk {
 public:
  SimDisk();

  // Paths as DOS spells them, in any case, with a drive: "C:\ZELK\CHAIN.TXT".
  void AddDirectory(std::string_view path);                     // and its parents
  void AddFile(std::string_view path, std::string_view bytes);  // and its directory
  void RemoveFile(std::string_view path);
  std::optional<std::string> File(std::string_view path) const;
  // Every file on the disk, by its full upper-case path.
  const std::map<std::string, std::string>& Files() const { return files_; }

  void SetCurrentDrive(std::uint8_t drive) { current_drive_ = drive; }  // 0 is A:
  std::uint8_t CurrentDrive() const { return current_drive_; }
  // `directory` like "\WORK"; the root is "\".
  void SetCurrentDirectory(char drive_letter, std::string_view directory);

  // --- Conditions ---
  // Creates and writes on the drive fail with 13h.
  void SetWriteProtected(char drive_letter, bool on = true);
  // Every open and create on the drive fails with 15h.
  void SetNotReady(char drive_letter, bool on = true);
  // Opens for writing and creates of the file fail with 5.
  void SetReadOnly(std::string_view path, bool on = true);
  // At most `count` handles open at once; one more open or create fails with 4.
  void SetHandleLimit(std::size_t count) { handle_limit_ = count; }
  // The drive takes `bytes` more bytes; a write beyond them is cut short without an
  // error, as DOS does on a full disk. Emptying or shrinking a file frees its bytes.
  void SetBytesLeft(char drive_letter, std::size_t bytes);
  std::optional<std::size_t> BytesLeft(char drive_letter) const;

  std::size_t OpenHandles() const { return handles_.size(); }
  // Handles open on the file the path names.
  std::size_t HandlesOn(std::string_view path) const;

  // The file services; errors are DOS error numbers. `access` is 3Dh's access byte; a
  // created file's handle reads and writes in compatibility mode.
  dos::Outcome<dos::Handle> Open(std::string_view path, std::uint8_t access);
  dos::Outcome<dos::Handle> Create(std::string_view path, bool only_new);
  std::uint16_t Close(dos::Handle handle);
  dos::Outcome<std::uint16_t> Read(dos::Handle handle, std::span<std::uint8_t> into);
  // A write of no bytes cuts or extends the file to the handle's position.
  dos::Outcome<std::uint16_t> Write(dos::Handle handle, std::span<const std::uint8_t> bytes);
  dos::Outcome<std::uint32_t> Seek(dos::Handle handle, std::uint32_t position);
  dos::Outcome<std::uint32_t> SeekToEnd(dos::Handle handle);
  bool HasDrive(char drive_letter) const { return drives_.count(drive_letter) != 0; }
  bool IsOpen(dos::Handle handle) const { return handles_.count(handle) != 0; }

  // The full upper-case path a DOS path names, or the DOS error for a bad one.
  dos::Outcome<std::string> FullPath(std::string_view path) const;

 private:
  struct OpenFile {
    std::string path;
    std::uint32_t position = 0;
    std::uint8_t access = 0;
  };
  std::uint16_t CheckParent(const std::string& full) const;
  // The error an open or create of `full` with `access` meets before it touches it.
  std::uint16_t CheckOpen(const std::string& full, std::uint8_t access) const;
  std::uint16_t CheckSharing(const std::string& full, std::uint8_t access) const;
  dos::Handle NewHandle(const std::string& full, std::uint8_t access);
  // Sets the file's size, keeping the drive's free bytes in step.
  void Resize(const std::string& full, std::size_t size);
  std::size_t WritableBytes(const std::string& full, std::uint32_t position,
                            std::size_t asked) const;

  std::set<char> drives_{'A', 'C'};
  std::uint8_t current_drive_ = 2;
  std::map<char, std::string> current_directories_;
  std::set<std::string> directories_;
  std::map<std::string, std::string> files_;
  std::map<dos::Handle, OpenFile> handles_;
  dos::Handle next_handle_ = 5;
  std::set<char> write_protected_;
  std::set<char> not_ready_;
  std::set<std::string> read_only_;
  std::size_t handle_limit_ = 15;  // FILES=20 less the five standard handles
  std::map<char, std::size_t> bytes_left_;
};

}  // namespace kvasdorn::sim
