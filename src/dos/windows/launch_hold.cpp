// Keeping the handles of the files the program created, by the full path they were
// created under.
#include "dos/windows/launch_hold.h"

#include <algorithm>
#include <array>

#include "dos/dos_text.h"

namespace kvasdorn::dos::win32 {
namespace {

// The same file under any spelling the program may use for it.
std::string FullPath(const std::string& host_path) {
  std::array<char, MAX_PATH + 1> full{};
  const DWORD length =
      GetFullPathNameA(host_path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  std::string path = length == 0 || length >= full.size() ? host_path : std::string(full.data());
  std::transform(path.begin(), path.end(), path.begin(), [](char c) { return AsciiUpper(c); });
  return path;
}

}  // namespace

LaunchHold::~LaunchHold() {
  for (const Held& held : held_) CloseHandle(held.handle);
}

void LaunchHold::Keep(const std::string& host_path, HANDLE created) {
  HANDLE kept = nullptr;
  const HANDLE process = GetCurrentProcess();
  // Not inherited: the interpreter reads the file by its name, as any other reader.
  if (!DuplicateHandle(process, created, process, &kept, 0, FALSE, DUPLICATE_SAME_ACCESS)) return;
  held_.push_back({FullPath(host_path), kept});
}

void LaunchHold::Release(const std::string& host_path) {
  const std::string full_path = FullPath(host_path);
  const auto held = std::find_if(held_.begin(), held_.end(),
                                 [&full_path](const Held& h) { return h.full_path == full_path; });
  if (held == held_.end()) return;
  CloseHandle(held->handle);
  held_.erase(held);
}

}  // namespace kvasdorn::dos::win32
