// The environment blocks of the Windows host: DOS's view of the process's environment,
// and the environment the command interpreter is started with.
#include "dos/windows/environment_block.h"

#include <string_view>

#include "dos/dos_text.h"

namespace kvasdorn::dos::windows {
namespace {

constexpr std::string_view kCopyCommandName = "COPYCMD";
// cmd's COPY replaces an existing file without asking.
constexpr std::string_view kCopyCommandEntry = "COPYCMD=/Y";

std::uint8_t UpperCase(char character) { return static_cast<std::uint8_t>(AsciiUpper(character)); }

// Windows' per-drive entries ("=C:=C:\...") begin with "=": the name is everything up to
// the next one.
std::size_t NameLength(std::string_view entry) {
  const std::size_t equals = entry.find('=', 1);
  return equals == std::string_view::npos ? entry.size() : equals;
}

std::string_view Name(std::string_view entry) { return entry.substr(0, NameLength(entry)); }

bool IsCopyCommand(std::string_view entry) {
  return SameIgnoringCase(Name(entry), kCopyCommandName);
}

// Windows orders names by their upper-case characters, a shorter name before a longer
// one that begins with it.
bool SortsAfterCopyCommand(std::string_view name) {
  for (std::size_t i = 0; i < name.size() && i < kCopyCommandName.size(); ++i) {
    const std::uint8_t ours = UpperCase(name[i]);
    const auto copy_command = static_cast<std::uint8_t>(kCopyCommandName[i]);
    if (ours != copy_command) return ours > copy_command;
  }
  return name.size() > kCopyCommandName.size();
}

// Calls `visit` with each entry of the strings, in order.
template <typename Visit>
void ForEachEntry(const char* strings, Visit visit) {
  for (const char* entry_start = strings; entry_start != nullptr && *entry_start != '\0';) {
    const std::string_view entry(entry_start);
    visit(entry);
    entry_start += entry.size() + 1;
  }
}

}  // namespace

std::vector<std::uint8_t> DosEnvironmentBlock(const char* strings) {
  std::vector<std::uint8_t> block;
  ForEachEntry(strings, [&](std::string_view entry) {
    const std::size_t name_length = NameLength(entry);
    for (std::size_t i = 0; i < entry.size(); ++i) {
      block.push_back(i < name_length ? UpperCase(entry[i]) : static_cast<std::uint8_t>(entry[i]));
    }
    block.push_back(0);
  });
  block.push_back(0);
  return block;
}

std::string InterpreterEnvironment(const char* strings) {
  bool has_copy_command = false;
  ForEachEntry(strings, [&](std::string_view entry) {
    has_copy_command = has_copy_command || IsCopyCommand(entry);
  });
  std::string block;
  bool placed = false;
  ForEachEntry(strings, [&](std::string_view entry) {
    const bool replaced = IsCopyCommand(entry);
    const bool here = has_copy_command ? replaced : SortsAfterCopyCommand(Name(entry));
    if (here && !placed) {
      block.append(kCopyCommandEntry).push_back('\0');
      placed = true;
    }
    if (!replaced) block.append(entry).push_back('\0');
  });
  if (!placed) block.append(kCopyCommandEntry).push_back('\0');
  block.push_back('\0');
  return block;
}

}  // namespace kvasdorn::dos::windows
