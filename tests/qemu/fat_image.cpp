// The images through mtools and mkfs.fat, and a partition table of our own.
#include "qemu/fat_image.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "e2e/e2e_support.h"
#include "support/host_files.h"

namespace kvasdorn::qemu {
namespace {

constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kHeads = 16;
constexpr std::uint32_t kSectorsPerTrack = 63;
constexpr std::size_t kPartitionEntry = 0x1BE;
constexpr std::uint8_t kActive = 0x80;
constexpr std::uint8_t kFat16Partition = 0x06;

// Head, sector-and-cylinder-high, cylinder-low of a sector, as a partition entry holds it.
std::string Chs(std::uint32_t sector) {
  const std::uint32_t cylinder = sector / (kHeads * kSectorsPerTrack);
  const std::uint32_t head = sector / kSectorsPerTrack % kHeads;
  const std::uint32_t in_track = sector % kSectorsPerTrack + 1;
  return {static_cast<char>(head), static_cast<char>(in_track | ((cylinder >> 8) << 6)),
          static_cast<char>(cylinder & 0xFF)};
}

void PutLittle32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int part = 0; part < 4; ++part) bytes[at + part] = static_cast<char>(value >> (8 * part));
}

std::string MtoolsPath(std::string_view dos_path) {
  std::string path = "::" + std::string(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

std::string RunTool(std::vector<std::string> arguments) {
  const std::string found = testing_support::FindProgram(arguments[0]);
  if (!found.empty()) arguments[0] = found;
  e2e::RunOptions run;
  run.argv = arguments;
  run.environment = {"MTOOLS_SKIP_CHECK=1", "MTOOLS_NO_VFAT=1", "PATH=/usr/bin:/bin"};
  const e2e::RunResult result = e2e::RunBinary(run);
  if (!result.exited || result.exit_status != 0) {
    std::string command;
    for (const std::string& argument : arguments) command += argument + " ";
    throw std::runtime_error(command + "failed: " + result.standard_error);
  }
  return result.standard_output;
}

FatImage FatImage::CopyOf(const std::string& source, const std::string& path) {
  std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  return FatImage(path, 0);
}

FatImage FatImage::Floppy(const std::string& path) {
  RunTool({"mformat", "-C", "-f", "1440", "-i", path, "::"});
  return FatImage(path, 0);
}

FatImage FatImage::HardDisk(const std::string& path, int cylinders) {
  const std::uint32_t sectors = static_cast<std::uint32_t>(cylinders) * kHeads * kSectorsPerTrack;
  std::string table(kSectorBytes, '\0');
  std::string entry = std::string(1, static_cast<char>(kActive)) + Chs(kSectorsPerTrack) +
                      std::string(1, static_cast<char>(kFat16Partition)) + Chs(sectors - 1) +
                      std::string(8, '\0');
  PutLittle32(entry, 8, kSectorsPerTrack);
  PutLittle32(entry, 12, sectors - kSectorsPerTrack);
  table.replace(kPartitionEntry, entry.size(), entry);
  table[kSectorBytes - 2] = '\x55';
  table[kSectorBytes - 1] = '\xAA';
  testing_support::WriteFile(path, table);
  std::filesystem::resize_file(path, std::uint64_t{sectors} * kSectorBytes);
  RunTool({"mkfs.fat", "-F", "16", "-s", "2", "-g", "16/63", "--offset=63", "-h", "63", path,
           std::to_string((sectors - kSectorsPerTrack) / 2)});
  return FatImage(path, std::uint64_t{kSectorsPerTrack} * kSectorBytes);
}

std::string FatImage::Image() const {
  return offset_ == 0 ? path_ : path_ + "@@" + std::to_string(offset_);
}

std::string FatImage::Run(std::vector<std::string> arguments, bool must_succeed) const {
  arguments.insert(arguments.begin() + 1, {"-i", Image()});
  if (must_succeed) return RunTool(arguments);
  try {
    return RunTool(arguments);
  } catch (const std::runtime_error&) {
    return "";
  }
}

void FatImage::Put(std::string_view dos_path, std::string_view bytes) {
  const std::size_t slash = dos_path.rfind('\\');
  if (slash != std::string_view::npos) MakeDirectory(dos_path.substr(0, slash));
  testing_support::TempDir staging;
  testing_support::WriteFile(staging / "FILE", bytes);
  Run({"mcopy", "-o", staging / "FILE", MtoolsPath(dos_path)});
}

void FatImage::MakeDirectory(std::string_view dos_path) {
  std::string so_far;
  for (std::size_t start = 0; start <= dos_path.size();) {
    const std::size_t end = std::min(dos_path.find('\\', start), dos_path.size());
    so_far += (so_far.empty() ? "" : "\\") + std::string(dos_path.substr(start, end - start));
    Run({"mmd", MtoolsPath(so_far)}, false);  // refused where it is already
    start = end + 1;
  }
}

void FatImage::MakeReadOnly(std::string_view dos_path) {
  Run({"mattrib", "+r", MtoolsPath(dos_path)});
}

std::optional<std::string> FatImage::Get(std::string_view dos_path) const {
  testing_support::TempDir staging;
  Run({"mcopy", "-n", MtoolsPath(dos_path), staging / "FILE"}, false);
  const std::string copy = staging / "FILE";
  if (!testing_support::FileExists(copy) || std::filesystem::is_directory(copy))
    return std::nullopt;
  return testing_support::ReadFile(staging / "FILE");
}

std::vector<std::string> FatImage::List(std::string_view dos_directory) const {
  std::vector<std::string> names;
  const std::string listing = Run({"mdir", "-b", "-a", MtoolsPath(dos_directory)}, false);
  for (std::size_t start = 0; start < listing.size();) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line.back() == '/') continue;
    const std::size_t slash = line.rfind('/');
    names.push_back(slash == std::string::npos ? line : line.substr(slash + 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void FatImage::Delete(std::string_view dos_path) { Run({"mdel", MtoolsPath(dos_path)}); }

std::uint32_t FatImage::ClusterBytes() const {
  static const std::regex kCluster("cluster size: ([0-9]+) sectors");
  const std::string information = Run({"minfo", "::"});
  std::smatch match;
  if (!std::regex_search(information, match, kCluster)) {
    throw std::runtime_error("no cluster size in minfo's answer");
  }
  return std::stoul(match[1]) * kSectorBytes;
}

std::uint64_t FatImage::FreeBytes() const {
  static const std::regex kFree("([0-9 ]+) bytes free");
  const std::string listing = Run({"mdir", "::"});
  std::smatch match;
  if (!std::regex_search(listing, match, kFree)) throw std::runtime_error("no free space shown");
  std::string digits = match[1];
  digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
  return std::stoull(digits);
}

void FatImage::Fill(std::string_view dos_path) { Put(dos_path, std::string(FreeBytes(), 'F')); }

}  // namespace kvasdorn::qemu
