// File error reporting: the two-character status every record-file operation leaves, the
// call status, how a DOS refusal becomes a status, and which statuses end the program.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "dos/bounded_text.h"
#include "dos/dos.h"

namespace kvasdorn {

struct FileStatus {
  std::array<char, 2> code{'0', '0'};

  std::string_view View() const { return {code.data(), code.size()}; }
  bool IsSuccess() const { return code[0] == '0'; }
  bool IsEndOfFile() const { return code[0] == '1'; }
  // Both characters, each on its own: the DOS program has no built-in memcmp to compare
  // the two as one.
  friend bool operator==(const FileStatus& a, const FileStatus& b) {
    return a.code[0] == b.code[0] && a.code[1] == b.code[1];
  }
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

// The status for an extended error under DOS 3.0 or later.
FileStatus StatusOfExtendedError(std::uint16_t extended_error);

// Called right after the refused call: under DOS 3.0 and later DOS is asked for that
// call's extended error; DOS 2.x has none to give, and every refusal there is "92".
FileStatus MapDosError(dos::Dos& dos);

// True for the statuses that end the program when the file aborts on errors.
bool EndsProgram(FileStatus status);

// "QV: File status 92 on #", the '#' standing for the file's short name.
using AbortMessageText = dos::BoundedText<24>;
AbortMessageText AbortMessage(FileStatus status);

}  // namespace kvasdorn
