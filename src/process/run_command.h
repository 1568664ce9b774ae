// Runs one command text through the command interpreter that COMSPEC names: the search
// for COMSPEC in the environment, the command tail "/C " and the text, and EXEC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dos/bounded_text.h"
#include "dos/dos.h"
#include "process/request_location.h"

namespace kvasdorn {

struct ProcessState;

// The most a tail holds: 122 bytes of room, so a text of at most 117 characters.
inline constexpr std::size_t kCommandTailRoom = 122;
inline constexpr std::size_t kLongestCommandText = kCommandTailRoom - 5;
// Where the text starts in the tail: after the count byte and "/C ".
inline constexpr std::size_t kCommandTextOffset = 4;

// Lives in the caller's frame, as DOS's work area does: the call allocates nothing.
struct CommandTail {
  std::array<std::uint8_t, kCommandTailRoom> bytes{};
  std::size_t size = 0;

  std::span<const std::uint8_t> Bytes() const { return {bytes.data(), size}; }
};

// Count byte, "/C ", the text and CR; without a text the count 0 and CR. The text must
// be at most kLongestCommandText characters.
CommandTail BuildCommandTail(std::optional<std::string_view> text);

// Host paths are longer than DOS's 77 characters; past this the start is refused.
inline constexpr std::size_t kLongestInterpreterPath = 255;
// One character more than the longest path, so that a longer one shows as such.
using InterpreterPath = dos::BoundedText<kLongestInterpreterPath + 1>;

// The value of the first entry that starts exactly "COMSPEC=", or nothing. There is no
// default and no search: the value is used as it stands. The environment is read where
// the host keeps it, one entry's beginning at a time, so that however large it is only
// the value is copied; a value longer than the longest path comes back one longer.
std::optional<InterpreterPath> FindInterpreterPath(dos::Dos& dos);

// Waits until the interpreter has ended. Gives 0 when it could be started, DOS's error
// for the failed start otherwise; the interpreter's own exit code is not the program's.
// Without a text the tail is empty.
std::uint16_t RunCommand(ProcessState& process, std::optional<std::string_view> text,
                         RequestLocation where);

}  // namespace kvasdorn
