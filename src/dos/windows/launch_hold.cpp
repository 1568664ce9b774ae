// Holding the files the program created, by the full path they were created under.
#include "dos/windows/launch_hold.h"

#include <algorithm>
#include <array>

#include "dos/dos.h"
#include "dos/dos_text.h"
#include "dos/windows/windows_errors.h"

namespace kvasdorn::dos::windows {
namespace {

// The byte that the hold locks: a DOS file position never comes near it.
constexpr DWORD kLockedByteHigh = 0x7FFFFFFF;

// The same file under any spelling the program may use for it.
std::string FullPath(const std::string& host_path) {
  std::array<char, MAX_PATH + 1> full{};
  const DWORD length =
      GetFullPathNameA(host_path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  std::string path = length == 0 || length >= full.size() ? host_path : std::string(full.data());
  std::transform(path.begin(), path.end(), path.begin(), [](char c) { return AsciiUpper(c); });
  return path;
}

bool LockWithoutWaiting(HANDLE handle) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

}  // namespace

LaunchHold::~LaunchHold() {
  for (const Held& held : held_) CloseHandle(held.handle);
}

std::uint16_t LaunchHold::Take(const std::string& host_path, bool make_missing) {
  // Shares everything: the program's own handle writes the file beside it.
  const HANDLE handle =
      CreateFileA(host_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  make_missing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return DosErrorFromWindows(GetLastError());
  if (!LockWithoutWaiting(handle)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    // Another launch has it; a file system without locks gets no hold.
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) {
      return kSharingViolation;
    }
    return 0;
  }
  held_.push_back({FullPath(host_path), handle});
  return 0;
}

void LaunchHold::Release(const std::string& host_path) {
  const std::string full_path = FullPath(host_path);
  const auto held = std::find_if(held_.begin(), held_.end(),
                                 [&full_path](const Held& h) { return h.full_path == full_path; });
  if (held == held_.end()) return;
  CloseHandle(held->handle);
  held_.erase(held);
}

}  // namespace kvasdorn::dos::windows
