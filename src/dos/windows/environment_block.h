// DOS's environment block made from the strings of a Windows process's environment.
#pragma once

#include <cstdint>
#include <vector>

namespace kvasdorn::dos::windows {

// `strings` is laid out as GetEnvironmentStringsA() gives it: entries each ended by a
// zero byte, then an empty one. The block keeps the entries in order with each name (up
// to the first "=" after its first character) in upper case, as DOS stores names, so
// Windows' ComSpec is found as COMSPEC. Values pass unchanged.
std::vector<std::uint8_t> DosEnvironmentBlock(const char* strings);

}  // namespace kvasdorn::dos::windows
