// The environment blocks of the Windows host: DOS's view of the process's environment,
// and the environment the command interpreter is started with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvasdorn::dos::windows {

// `strings` is laid out as GetEnvironmentStringsA() gives it: entries each ended by a
// zero byte, then an empty one. The block keeps the entries in order with each name (up
// to the first "=" after its first character) in upper case, as DOS stores names, so
// Windows' ComSpec is found as COMSPEC. Values pass unchanged.
std::vector<std::uint8_t> DosEnvironmentBlock(const char* strings);

// The same strings, in the same layout, for CreateProcessA: every entry as Windows spells
// it and in its order, but COPYCMD=/Y once, in place of the first COPYCMD entry (in any
// case) with any further one dropped, or, without one, where Windows' order of names
// (case-blind) puts it. So cmd's COPY never stops to ask before it replaces the door
// file, whatever the caller set.
std::string InterpreterEnvironment(const char* strings);

}  // namespace kvasdorn::dos::windows
