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

// The last component of the program's own path (GetModuleFileNameA's).
std::string_view ProgramFileName(std::string_view module_path);

// The text after the program's name, cut to the tail's room, then CR. A quoted name ends
// at its closing quote. An unquoted one ends at the first blank or TAB, but inside that
// word at the end of its longest part that ends in `program_file_name` (with or without
// its extension, in any case, after "\", "/", ":" or at the start), so that a "/" typed
// straight after the name begins the tail, as on DOS, while C:/KV/KVASDORN.EXE is a
// name written with slashes. A word that holds no such part ends at its first "/".
std::vector<std::uint8_t> CommandTailFromCommandLine(std::string_view command_line,
                                                     std::string_view program_file_name);

// The text with a caret before each character that cmd.exe gives a meaning of its own.
std::string EscapedForCmd(std::span<const std::uint8_t> text);

// `path` in quotes, then a blank and the tail's text (after its count byte, up to its
// CR), escaped for cmd.exe: for the tail "/C COPY ..." that is "PATH" /C COPY ...
std::string InterpreterCommandLine(std::string_view path, std::span<const std::uint8_t> tail);

}  // namespace kvasdorn::dos::windows
