// Turning a record file's name field into the DOS path to open and the name parts that
// messages show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "dos/bounded_text.h"
#include "dos/short_name.h"

namespace kvasdorn {

using dos::kExtensionPartLength;
using dos::kNamePartLength;
using dos::ShortNameText;

inline constexpr std::size_t kMaxDirectoryLength = 63;
// "c:", the directory, the name, "." and the extension.
inline constexpr std::size_t kLongestDosPath =
    2 + kMaxDirectoryLength + kNamePartLength + 1 + kExtensionPartLength;
using DosPath = dos::BoundedText<kLongestDosPath>;

// Drive, name and extension as an open recorded them, each padded with spaces.
struct NameParts {
  std::uint8_t drive = 0;  // 1 is A:
  std::array<char, kNamePartLength> name{};
  std::array<char, kExtensionPartLength> extension{};
  friend bool operator==(const NameParts&, const NameParts&) = default;
};

struct ResolvedName {
  DosPath dos_path;  // lower case, without its zero byte: "c:\zelk\chain.txt"
  NameParts parts;
};

// True when the field begins with a drive ("C:"); otherwise the open has to ask DOS
// for the current drive before it resolves the name.
bool NamesDrive(std::span<const char> field);

// `current_drive` (0 is A:) is used only when the field names no drive. Empty when the
// field holds no valid name.
std::optional<ResolvedName> ResolveFileName(std::span<const char> field,
                                            std::uint8_t current_drive);

// "C:CHAIN.TXT": drive, name and extension, upper case, no directory.
ShortNameText ShortNameOf(const NameParts& parts);

}  // namespace kvasdorn
