// DOS's file handles for the Windows handles the process holds.
#include "dos/windows/handle_table.h"

namespace kvasdorn::dos::windows {
namespace {

constexpr Handle kFirstFileHandle = 5;

}  // namespace

HandleTable::HandleTable(const std::array<Native, 3>& standard_handles) {
  for (std::size_t i = 0; i < standard_handles.size(); ++i) slots_[i] = standard_handles[i];
}

std::optional<Handle> HandleTable::Add(Native native) {
  for (Handle handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    if (slots_[handle] == nullptr) {
      slots_[handle] = native;
      return handle;
    }
  }
  return std::nullopt;
}

bool HandleTable::Full() const {
  for (Handle handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    if (slots_[handle] == nullptr) return false;
  }
  return true;
}

HandleTable::Native HandleTable::Find(Handle handle) const {
  return handle < kHandleCount ? slots_[handle] : nullptr;
}

void HandleTable::Remove(Handle handle) {
  if (handle < kHandleCount) slots_[handle] = nullptr;
}

}  // namespace kvasdorn::dos::windows
