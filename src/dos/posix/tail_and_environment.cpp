// The command tail and environment block of a POSIX process, in DOS's formats.
#include "dos/posix/tail_and_environment.h"

#include <algorithm>
#include <cstring>

namespace kvasdorn::dos::posix {

namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kEntryEnd = 0x00;
constexpr char kOptionSlash = '/';

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A shell always puts a blank between the program's name and its first argument, so
// only this way can a tail begin with an option group, as `KVASDORN/ST` gives on DOS.
bool IsOptionGroup(const std::string& argument) {
  return argument.size() > 1 && argument.front() == kOptionSlash &&
         std::all_of(argument.begin() + 1, argument.end(), IsAsciiLetter);
}

}  // namespace

std::vector<std::uint8_t> CommandTailFromArguments(std::span<const std::string> arguments) {
  std::vector<std::uint8_t> tail;
  for (const std::string& argument : arguments) {
    const bool first = &argument == &arguments.front();
    if (!first || !IsOptionGroup(argument)) tail.push_back(kBlank);
    tail.insert(tail.end(), argument.begin(), argument.end());
    if (tail.size() >= kLongestTailText) break;
  }
  if (tail.size() > kLongestTailText) tail.resize(kLongestTailText);
  tail.push_back(kTailEnd);
  return tail;
}

std::vector<std::uint8_t> BuildEnvironmentBlock(std::span<const char* const> entries) {
  std::size_t size = 1;
  for (const char* entry : entries) size += std::strlen(entry) + 1;
  std::vector<std::uint8_t> block;
  block.reserve(size);
  for (const char* entry : entries) {
    // Each entry with the zero byte that ends it.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry);
    block.insert(block.end(), bytes, bytes + std::strlen(entry) + 1);
  }
  block.push_back(kEntryEnd);
  return block;
}

}  // namespace kvasdorn::dos::posix
