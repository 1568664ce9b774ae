// The simulated disk's files, directories and handles.
#include "sim/sim_disk.h"

#include <algorithm>

#include "dos/dos_text.h"

namespace kvasdorn::sim {
namespace {

using dos::kInvalidHandle;
constexpr dos::Handle kFirstFileHandle = 5;

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = dos::AsciiUpper(c);
  return result;
}

// DOS reads "NAME." as NAME: a blank extension is no extension.
std::string WithoutBlankExtensions(const std::string& path) {
  std::string result;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.size() > 1 && part.back() == '.' && part != "..") part.pop_back();
    result += part;
    if (end < path.size()) result += '\\';
    start = end + 1;
  }
  return result;
}

std::string ParentOf(const std::string& full) {
  const std::size_t slash = full.rfind('\\');
  return slash <= 2 ? full.substr(0, 3) : full.substr(0, slash);
}

bool Reads(std::uint8_t access) {
  const std::uint8_t mode = access & kAccessModeMask;
  return mode == kReadAccess || mode == kReadWriteAccess;
}

bool Writes(std::uint8_t access) {
  const std::uint8_t mode = access & kAccessModeMask;
  return mode == kWriteAccess || mode == kReadWriteAccess;
}

// Whether a handle opened with `holder`'s sharing mode keeps out an open with `access`.
bool KeepsOut(std::uint8_t holder, std::uint8_t access) {
  switch (holder & kSharingModeMask) {
    case kDenyAll:
      return true;
    case kDenyWrite:
      return Writes(access);
    case kDenyRead:
      return Reads(access);
    default:
      return false;
  }
}

}  // namespace

SimDisk::SimDisk() {
  for (char drive : drives_) {
    directories_.insert(std::string(1, drive) + ":\\");
    current_directories_[drive] = "\\";
  }
}

void SimDisk::SetCurrentDirectory(char drive_letter, std::string_view directory) {
  const char drive = dos::AsciiUpper(drive_letter);
  drives_.insert(drive);
  directories_.insert(std::string(1, drive) + ":\\");
  current_directories_[drive] = Upper(directory);
  AddDirectory(std::string(1, drive) + ":" + Upper(directory));
}

void SimDisk::SetWriteProtected(char drive_letter, bool on) {
  if (on) {
    write_protected_.insert(dos::AsciiUpper(drive_letter));
  } else {
    write_protected_.erase(dos::AsciiUpper(drive_letter));
  }
}

void SimDisk::SetNotReady(char drive_letter, bool on) {
  if (on) {
    not_ready_.insert(dos::AsciiUpper(drive_letter));
  } else {
    not_ready_.erase(dos::AsciiUpper(drive_letter));
  }
}

void SimDisk::SetReadOnly(std::string_view path, bool on) {
  const std::string full = FullPath(path).value;
  if (on) {
    read_only_.insert(full);
  } else {
    read_only_.erase(full);
  }
}

void SimDisk::SetBytesLeft(char drive_letter, std::size_t bytes) {
  bytes_left_[dos::AsciiUpper(drive_letter)] = bytes;
}

std::optional<std::size_t> SimDisk::BytesLeft(char drive_letter) const {
  const auto found = bytes_left_.find(dos::AsciiUpper(drive_letter));
  if (found == bytes_left_.end()) return std::nullopt;
  return found->second;
}

std::size_t SimDisk::HandlesOn(std::string_view path) const {
  const std::string full = FullPath(path).value;
  return static_cast<std::size_t>(
      std::count_if(handles_.begin(), handles_.end(),
                    [&full](const auto& open) { return open.second.path == full; }));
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
  return {std::string(1, drive) + ":" + WithoutBlankExtensions(text), 0};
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

std::uint16_t SimDisk::CheckSharing(const std::string& full, std::uint8_t access) const {
  for (const auto& [handle, open] : handles_) {
    if (open.path != full) continue;
    if (KeepsOut(open.access, access) || KeepsOut(access, open.access)) {
      return dos::kSharingViolation;
    }
  }
  return 0;
}

std::uint16_t SimDisk::CheckOpen(const std::string& full, std::uint8_t access) const {
  if (not_ready_.count(full[0]) != 0) return dos::kDriveNotReady;
  if (const std::uint16_t error = CheckParent(full)) return error;
  if (directories_.count(full) != 0) return dos::kAccessDenied;
  if (Writes(access) && read_only_.count(full) != 0) return dos::kAccessDenied;
  if (files_.count(full) != 0) {
    if (const std::uint16_t error = CheckSharing(full, access)) return error;
  }
  if (handles_.size() >= handle_limit_) return dos::kTooManyOpenFiles;
  return 0;
}

dos::Handle SimDisk::NewHandle(const std::string& full, std::uint8_t access) {
  dos::Handle handle = kFirstFileHandle;
  while (handles_.count(handle) != 0) ++handle;  // DOS hands out the lowest free one
  handles_[handle] = {full, 0, access};
  return handle;
}

dos::Outcome<dos::Handle> SimDisk::Open(std::string_view path, std::uint8_t access) {
  const auto full = FullPath(path);
  if (full.Failed()) return {0, full.error};
  if ((access & kAccessModeMask) > kReadWriteAccess) return {0, kInvalidAccess};
  if (const std::uint16_t error = CheckOpen(full.value, access)) return {0, error};
  if (files_.count(full.value) == 0) return {0, dos::kFileNotFound};
  return {NewHandle(full.value, access), 0};
}

dos::Outcome<dos::Handle> SimDisk::Create(std::string_view path, bool only_new) {
  const auto full = FullPath(path);
  if (full.Failed()) return {0, full.error};
  if (only_new && files_.count(full.value) != 0 && not_ready_.count(full.value[0]) == 0 &&
      CheckParent(full.value) == 0) {
    return {0, dos::kFileExists};
  }
  if (const std::uint16_t error = CheckOpen(full.value, kReadWriteAccess)) return {0, error};
  if (write_protected_.count(full.value[0]) != 0) return {0, dos::kWriteProtected};
  files_[full.value];
  Resize(full.value, 0);
  return {NewHandle(full.value, kReadWriteAccess), 0};
}

std::uint16_t SimDisk::Close(dos::Handle handle) {
  return handles_.erase(handle) != 0 ? 0 : kInvalidHandle;
}

dos::Outcome<std::uint16_t> SimDisk::Read(dos::Handle handle, std::span<std::uint8_t> into) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return {0, kInvalidHandle};
  if (!Reads(open->second.access)) return {0, dos::kAccessDenied};
  const std::string& bytes = files_[open->second.path];
  const std::size_t position = std::min<std::size_t>(open->second.position, bytes.size());
  const std::size_t count = std::min(into.size(), bytes.size() - position);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), count, into.begin());
  open->second.position += static_cast<std::uint32_t>(count);
  return {static_cast<std::uint16_t>(count), 0};
}

void SimDisk::Resize(const std::string& full, std::size_t size) {
  std::string& file = files_[full];
  const auto left = bytes_left_.find(full[0]);
  if (left != bytes_left_.end()) left->second = left->second + file.size() - size;
  file.resize(size, '\0');
}

std::size_t SimDisk::WritableBytes(const std::string& full, std::uint32_t position,
                                   std::size_t asked) const {
  const auto left = bytes_left_.find(full[0]);
  if (left == bytes_left_.end()) return asked;
  const auto file = files_.find(full);
  const std::size_t limit = (file == files_.end() ? 0 : file->second.size()) + left->second;
  return position >= limit ? 0 : std::min<std::size_t>(asked, limit - position);
}

dos::Outcome<std::uint16_t> SimDisk::Write(dos::Handle handle,
                                           std::span<const std::uint8_t> bytes) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return {0, kInvalidHandle};
  if (!Writes(open->second.access)) return {0, dos::kAccessDenied};
  const std::string& full = open->second.path;
  if (write_protected_.count(full[0]) != 0) return {0, dos::kWriteProtected};
  const std::size_t position = open->second.position;
  if (bytes.empty()) {
    const std::size_t size = files_[full].size();
    Resize(full, position <= size ? position : size + WritableBytes(full, size, position - size));
    return {0, 0};
  }
  const std::size_t count = WritableBytes(full, open->second.position, bytes.size());
  if (count == 0) return {0, 0};
  if (files_[full].size() < position + count) Resize(full, position + count);
  std::copy_n(bytes.begin(), count, files_[full].begin() + static_cast<std::ptrdiff_t>(position));
  open->second.position += static_cast<std::uint32_t>(count);
  return {static_cast<std::uint16_t>(count), 0};
}

dos::Outcome<std::uint32_t> SimDisk::Seek(dos::Handle handle, std::uint32_t position) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return {0, kInvalidHandle};
  open->second.position = position;
  return {position, 0};
}

dos::Outcome<std::uint32_t> SimDisk::SeekToEnd(dos::Handle handle) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return {0, kInvalidHandle};
  open->second.position = static_cast<std::uint32_t>(files_.at(open->second.path).size());
  return {open->second.position, 0};
}

}  // namespace kvasdorn::sim
