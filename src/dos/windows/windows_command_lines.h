// The two command lines of the Windows host: the DOS command tail cut out of the
// process's own command line, and the line that starts the command interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace kvasdorn::dos::windows {

// The text after the program's name, cut to the tail's room, then CR. A quoted name ends
// at its closing quote; an unquoted one at the first blank, TAB or "/", so that a "/"
// typed straight after the name begins the tail, as on DOS.
std::vector<std::uint8_t> CommandTailFromCommandLine(std::string_view command_line);

// The text with a caret before each character that cmd.exe gives a meaning of its own.
std::string EscapedForCmd(std::span<const std::uint8_t> text);

// `path` in quotes, then a blank and the tail's text (after its count byte, up to its
// CR), escaped for cmd.exe: for the tail "/C COPY ..." that is "PATH" /C COPY ...
std::string InterpreterCommandLine(std::string_view path, std::span<const std::uint8_t> tail);

}  // namespace kvasdorn::dos::windows
