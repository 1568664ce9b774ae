// DOS's file handles for the Windows handles the process holds: the three standard
// ones at 0 to 2, files from 5 up (DOS keeps 3 and 4 for AUX and PRN), 20 in all.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "dos/dos.h"

namespace kvasdorn::dos::windows {

inline constexpr std::size_t kHandleCount = 20;

class HandleTable {
 public:
  // Windows' HANDLE is a void*; a null one stands for a slot that is not open.
  using Native = void*;

  explicit HandleTable(const std::array<Native, 3>& standard_handles);

  // The lowest free DOS handle for `native`, or nothing when all are taken.
  std::optional<Handle> Add(Native native);
  bool Full() const;
  // Null when `handle` is not open.
  Native Find(Handle handle) const;
  void Remove(Handle handle);

 private:
  std::array<Native, kHandleCount> slots_{};
};

}  // namespace kvasdorn::dos::windows
