// The two-character status every record-file operation leaves, and the call status.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kvasdorn {

struct FileStatus {
  std::array<char, 2> code{'0', '0'};

  std::string_view View() const { return {code.data(), code.size()}; }
  bool IsSuccess() const { return code[0] == '0'; }
  bool IsEndOfFile() const { return code[0] == '1'; }
  friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

inline constexpr FileStatus kStatusSuccess{{'0', '0'}};
inline constexpr FileStatus kStatusEndOfFile{{'1', '0'}};
inline constexpr FileStatus kStatusDiskFull{{'3', '4'}};
inline constexpr FileStatus kStatusNoAccess{{'9', '1'}};
inline constexpr FileStatus kStatusNotFound{{'9', '2'}};
inline constexpr FileStatus kStatusBadName{{'9', '4'}};
inline constexpr FileStatus kStatusWrongState{{'9', '5'}};
inline constexpr FileStatus kStatusNoMemory{{'9', '6'}};
inline constexpr FileStatus kStatusOtherRefusal{{'9', '7'}};
inline constexpr FileStatus kStatusProtectedFile{{'9', 'I'}};

// 0: the operation succeeded; 1: it failed and the failure came back to the caller.
using CallStatus = std::uint16_t;
inline constexpr CallStatus kCallSucceeded = 0;
inline constexpr CallStatus kCallFailed = 1;

}  // namespace kvasdorn
