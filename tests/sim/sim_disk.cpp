// The simulated disk's files, directories and handles.
#include "sim/sim_disk.h"

#include <algorithm>
#include <cctype>

namespace kvasdorn::sim {
namespace {

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string ParentOf(const std::string& full) {
  const std::size_t slash = full.rfind('\\');
  return slash <= 2 ? full.substr(0, 3) : full.substr(0, slash);
}

}  // namespace

SimDisk::SimDisk() {
  for (char drive : drives_) {
    directories_.insert(std::string(1, drive) + ":\\");
    current_directories_[drive] = "\\";
  }
}

void SimDisk::SetCurrentDirectory(char drive_letter, std::string_view directory) {
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive_letter)));
  drives_.insert(drive);
  directories_.insert(std::string(1, drive) + ":\\");
  current_directories_[drive] = Upper(directory);
  AddDirectory(std::string(1, drive) + ":" + Upper(directory));
}

dos::Outcome<std::string> SimDisk::FullPath(std::string_view path) const {
  std::string text = Upper(path);
  char drive = static_cast<char>('A' + current_drive_);
  if (text.size() >= 2 && text[1] == ':') {
    drive = text[0];
    text.erase(0, 2);
  }
  if (drives_.count(drive) == 0) return {{}, dos::kPathNotFound};
  if (text.empty() || text[0] != '\\') {
    const auto current = current_directories_.find(drive);
    std::string base = current == current_directories_.end() ? "\\" : current->second;
    if (base.back() != '\\') base += '\\';
    text = base + text;
  }
  return {std::string(1, drive) + ":" + text, 0};
}

void SimDisk::AddDirectory(std::string_view path) {
  const std::string full = FullPath(path).value;
  for (std::size_t at = 3; at <= full.size(); ++at) {
    if (at == full.size() || full[at] == '\\') directories_.insert(full.substr(0, at));
  }
  drives_.insert(full[0]);
}

void SimDisk::AddFile(std::string_view path, std::string_view bytes) {
  const std::string full = FullPath(path).value;
  AddDirectory(ParentOf(full));
  files_[full] = std::string(bytes);
}

void SimDisk::RemoveFile(std::string_view path) { files_.erase(FullPath(path).value); }

std::optional<std::string> SimDisk::File(std::string_view path) const {
  const auto found = files_.find(FullPath(path).value);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

std::uint16_t SimDisk::CheckParent(const std::string& full) const {
  return directories_.count(ParentOf(full)) != 0 ? 0 : dos::kPathNotFound;
}

dos::Outcome<dos::Handle> SimDisk::Open(std::string_view path, std::uint8_t access) {
  const auto full = FullPath(path);
  if (full.Failed()) return {0, full.error};
  if (const std::uint16_t error = CheckParent(full.value)) return {0, error};
  if (directories_.count(full.value) != 0) return {0, dos::kAccessDenied};
  if (files_.count(full.value) == 0) return {0, dos::kFileNotFound};
  const dos::Handle handle = next_handle_++;
  handles_[handle] = {full.value, 0, access};
  return {handle, 0};
}

dos::Outcome<dos::Handle> SimDisk::Create(std::string_view path, bool only_new) {
  const auto full = FullPath(path);
  if (full.Failed()) return {0, full.error};
  if (const std::uint16_t error = CheckParent(full.value)) return {0, error};
  if (directories_.count(full.value) != 0) return {0, dos::kAccessDenied};
  if (only_new && files_.count(full.value) != 0) return {0, dos::kFileExists};
  files_[full.value].clear();
  const dos::Handle handle = next_handle_++;
  handles_[handle] = {full.value, 0, 2};
  return {handle, 0};
}

std::uint16_t SimDisk::Close(dos::Handle handle) {
  return handles_.erase(handle) != 0 ? 0 : 6;  // 6: invalid handle
}

dos::Outcome<std::uint16_t> SimDisk::Read(dos::Handle handle, std::span<std::uint8_t> into) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return {0, 6};
  const std::string& bytes = files_[open->second.path];
  const std::size_t position = std::min<std::size_t>(open->second.position, bytes.size());
  const std::size_t count = std::min(into.size(), bytes.size() - position);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), count, into.begin());
  open->second.position += static_cast<std::uint32_t>(count);
  return {static_cast<std::uint16_t>(count), 0};
}

dos::Outcome<std::uint16_t> SimDisk::Write(dos::Handle handle,
                                           std::span<const std::uint8_t> bytes) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return {0, 6};
  std::string& file = files_[open->second.path];
  const std::size_t position = open->second.position;
  if (file.size() < position + bytes.size()) file.resize(position + bytes.size(), '\0');
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(position));
  open->second.position += static_cast<std::uint32_t>(bytes.size());
  return {static_cast<std::uint16_t>(bytes.size()), 0};
}

dos::Outcome<std::uint32_t> SimDisk::Seek(dos::Handle handle, std::uint32_t position) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return {0, 6};
  open->second.position = position;
  return {position, 0};
}

}  // namespace kvasdorn::sim
