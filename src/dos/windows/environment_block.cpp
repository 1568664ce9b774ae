// DOS's environment block made from the strings of a Windows process's environment.
#include "dos/windows/environment_block.h"

#include <string_view>

#include "dos/dos_text.h"

namespace kvasdorn::dos::windows {
namespace {

std::uint8_t UpperCase(char character) { return static_cast<std::uint8_t>(AsciiUpper(character)); }

// Windows' per-drive entries ("=C:=C:\...") begin with "=": the name is everything up to
// the next one.
std::size_t NameLength(std::string_view entry) {
  const std::size_t equals = entry.find('=', 1);
  return equals == std::string_view::npos ? entry.size() : equals;
}

}  // namespace

std::vector<std::uint8_t> DosEnvironmentBlock(const char* strings) {
  std::vector<std::uint8_t> block;
  for (const char* entry_start = strings; entry_start != nullptr && *entry_start != '\0';) {
    const std::string_view entry(entry_start);
    const std::size_t name_length = NameLength(entry);
    for (std::size_t i = 0; i < entry.size(); ++i) {
      block.push_back(i < name_length ? UpperCase(entry[i]) : static_cast<std::uint8_t>(entry[i]));
    }
    block.push_back(0);
    entry_start += entry.size() + 1;
  }
  block.push_back(0);
  return block;
}

}  // namespace kvasdorn::dos::windows
