// The simulated PC's disk: drives with directories and files in memory, a current
// drive and a current directory per drive, and handles with positions.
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

class SimDisk {
 public:
  SimDisk();

  // Paths as DOS spells them, in any case, with a drive: "C:\ZELK\CHAIN.TXT".
  void AddDirectory(std::string_view path);  // and its parents
  void AddFile(std::string_view path, std::string_view bytes);  // and its directory
  void RemoveFile(std::string_view path);
  std::optional<std::string> File(std::string_view path) const;
  // Every file on the disk, by its full upper-case path.
  const std::map<std::string, std::string>& Files() const { return files_; }

  void SetCurrentDrive(std::uint8_t drive) { current_drive_ = drive; }  // 0 is A:
  std::uint8_t CurrentDrive() const { return current_drive_; }
  // `directory` like "\WORK"; the root is "\".
  void SetCurrentDirectory(char drive_letter, std::string_view directory);

  std::size_t OpenHandles() const { return handles_.size(); }

  // The file services; errors are DOS error numbers.
  dos::Outcome<dos::Handle> Open(std::string_view path, std::uint8_t access);
  dos::Outcome<dos::Handle> Create(std::string_view path, bool only_new);
  std::uint16_t Close(dos::Handle handle);
  dos::Outcome<std::uint16_t> Read(dos::Handle handle, std::span<std::uint8_t> into);
  dos::Outcome<std::uint16_t> Write(dos::Handle handle, std::span<const std::uint8_t> bytes);
  dos::Outcome<std::uint32_t> Seek(dos::Handle handle, std::uint32_t position);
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

  std::set<char> drives_{'A', 'C'};
  std::uint8_t current_drive_ = 2;
  std::map<char, std::string> current_directories_;
  std::set<std::string> directories_;
  std::map<std::string, std::string> files_;
  std::map<dos::Handle, OpenFile> handles_;
  dos::Handle next_handle_ = 5;
};

}  // namespace kvasdorn::sim
