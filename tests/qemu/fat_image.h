// A FAT disk image for QEMU, read and written on the build machine through mtools: a
// copy of a floppy, a fresh one, or a partitioned hard disk made with mkfs.fat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::qemu {

class FatImage {
 public:
  // A writable copy of `source` at `path`.
  static FatImage CopyOf(const std::string& source, const std::string& path);
  // An empty 1.44 MB floppy.
  static FatImage Floppy(const std::string& path);
  // An empty FAT16 hard disk of `cylinders` cylinders (16 heads, 63 sectors), one primary
  // partition from the second track to the end.
  static FatImage HardDisk(const std::string& path, int cylinders);

  const std::string& path() const { return path_; }

  // DOS paths on the image, backslashes between, no drive: "ZELK\\CHAIN.TXT".
  void Put(std::string_view dos_path, std::string_view bytes);
  void MakeDirectory(std::string_view dos_path);  // and its parents
  void MakeReadOnly(std::string_view dos_path);
  std::optional<std::string> Get(std::string_view dos_path) const;
  std::vector<std::string> List(std::string_view dos_directory) const;  // files only, sorted
  void Delete(std::string_view dos_path);
  std::uint32_t ClusterBytes() const;
  std::uint64_t FreeBytes() const;
  // A file that takes every free cluster.
  void Fill(std::string_view dos_path);

 private:
  FatImage(std::string path, std::uint64_t offset) : path_(std::move(path)), offset_(offset) {}
  std::string Image() const;  // as mtools' -i takes it
  std::string Run(std::vector<std::string> arguments, bool must_succeed = true) const;

  std::string path_;
  std::uint64_t offset_ = 0;
};

// Runs a program with `arguments` (argv[0] found by FindProgram); its standard output, or
// throws std::runtime_error with what it said when it fails.
std::string RunTool(std::vector<std::string> arguments);

}  // namespace kvasdorn::qemu
