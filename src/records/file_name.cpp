// Name fields are read the way the program's DOS runtime always read them: up to the
// first terminator, never past the field's width, and checked against DOS's limits
// before DOS sees them.
#include "records/file_name.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "dos/dos_text.h"
#include "dos/drive_letter.h"

namespace kvasdorn {
namespace {

constexpr std::string_view kTerminatorCharacters = ":.;,=+/\"[]<>|";
constexpr std::string_view kWildcards = "?*";
constexpr char kDriveMark = ':';
constexpr char kExtensionMark = '.';
constexpr char kDirectoryMark = '\\';
constexpr char kBlank = ' ';
constexpr char kFieldEnd = '\0';
constexpr unsigned char kHighestControlOrBlank = 0x20;  // every byte up to it ends a name
constexpr unsigned char kFirstHigh = 0x80;

// One bit for each byte below kFirstHigh that ends a name: every character of a name is
// tested, and a bit takes a few instructions where a search of the list takes a turn for
// each character in it.
constexpr std::array<std::uint8_t, kFirstHigh / 8> TerminatorBits() {
  std::array<std::uint8_t, kFirstHigh / 8> bits{};
  const auto set = [&bits](unsigned byte) {
    bits[byte / 8] = static_cast<std::uint8_t>(bits[byte / 8] | 1u << byte % 8);
  };
  for (unsigned byte = 0; byte <= kHighestControlOrBlank; ++byte) set(byte);
  for (const char c : kTerminatorCharacters) set(static_cast<unsigned char>(c));
  return bits;
}
constexpr std::array<std::uint8_t, kFirstHigh / 8> kTerminatorBits = TerminatorBits();

// Out of line: a copy in each caller makes the DOS image larger.
[[gnu::noinline]] bool IsTerminator(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= kFirstHigh || ((kTerminatorBits[byte / 8] >> byte % 8) & 1) != 0;
}

using dos::AsciiLower;
using dos::AsciiUpper;

void AppendLowered(DosPath& path, std::string_view text) {
  for (char c : text) path.Append(AsciiLower(c));
}

// Where the run of name characters that starts at `from` ends. The path reads through
// dots; the name and the extension stop at them.
std::size_t RunEnd(std::string_view field, std::size_t from, bool dot_ends) {
  std::size_t at = from;
  while (at < field.size() &&
         (!IsTerminator(field[at]) || (!dot_ends && field[at] == kExtensionMark))) {
    ++at;
  }
  return at;
}

// One copy for the name and the extension, whatever their widths.
void PadInto(std::span<char> part, std::string_view text) {
  std::fill(part.begin(), part.end(), ' ');
  std::copy(text.begin(), text.end(), part.begin());
}

std::string_view Trimmed(std::span<const char> part) {
  const std::string_view text(part.data(), part.size());
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void AppendUpper(ShortNameText& text, std::string_view piece) {
  for (char c : piece) text.Append(AsciiUpper(c));
}

// The name must take up the whole field, up to its first zero byte, but for blanks: the
// COPY that replaces the door file is given the whole field, and a name that ended
// earlier would have it replace some other file than the one read.
bool OnlyBlanksFollow(std::string_view field, std::size_t from) {
  const std::string_view rest = field.substr(from, field.find(kFieldEnd, from) - from);
  return rest.find_first_not_of(kBlank) == std::string_view::npos;
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of(kWildcards) != std::string_view::npos;
}

}  // namespace

bool NamesDrive(std::span<const char> field) {
  return field.size() >= 2 && field[1] == kDriveMark && !IsTerminator(field[0]);
}

std::optional<ResolvedName> ResolveFileName(std::span<const char> field_chars,
                                            std::uint8_t current_drive) {
  const std::string_view field(field_chars.data(), field_chars.size());
  const bool drive_given = NamesDrive(field_chars);
  const char drive_letter =
      drive_given ? AsciiUpper(field[0])
                  : dos::LetterOfDrive(static_cast<std::uint8_t>(current_drive + dos::kDriveA));
  const std::size_t path_start = drive_given ? 2 : 0;

  const std::string_view path =
      field.substr(path_start, RunEnd(field, path_start, false) - path_start);
  const std::size_t last_mark = path.rfind(kDirectoryMark);
  const std::string_view directory =
      last_mark == std::string_view::npos ? std::string_view() : path.substr(0, last_mark + 1);
  if (directory.size() > kMaxDirectoryLength) return std::nullopt;

  const std::size_t name_start = path_start + directory.size();
  const std::string_view name =
      field.substr(name_start, RunEnd(field, name_start, true) - name_start);
  if (name.empty() || name.size() > kNamePartLength) return std::nullopt;

  std::size_t after = name_start + name.size();
  std::string_view extension;
  if (after < field.size() && field[after] == kExtensionMark) {
    const std::size_t extension_start = after + 1;
    extension =
        field.substr(extension_start, RunEnd(field, extension_start, true) - extension_start);
    if (extension.size() > kExtensionPartLength) return std::nullopt;
    after = extension_start + extension.size();
  }
  if (!OnlyBlanksFollow(field, after)) return std::nullopt;
  // The directory, the name, its dot and the extension, in one look.
  if (HasWildcard(field.substr(path_start, after - path_start))) return std::nullopt;

  ResolvedName resolved;
  resolved.dos_path.Append(AsciiLower(drive_letter));
  resolved.dos_path.Append(kDriveMark);
  AppendLowered(resolved.dos_path, directory);
  AppendLowered(resolved.dos_path, name);
  resolved.dos_path.Append(kExtensionMark);
  AppendLowered(resolved.dos_path, extension);
  resolved.parts.drive = dos::DriveOfLetter(drive_letter);
  PadInto(resolved.parts.name, name);
  PadInto(resolved.parts.extension, extension);
  return resolved;
}

ShortNameText ShortNameOf(const NameParts& parts) {
  ShortNameText text;
  text.Append(dos::LetterOfDrive(parts.drive));
  text.Append(kDriveMark);
  AppendUpper(text, Trimmed(parts.name));
  const std::string_view extension = Trimmed(parts.extension);
  if (!extension.empty()) {
    text.Append(kExtensionMark);
    AppendUpper(text, extension);
  }
  return text;
}

}  // namespace kvasdorn
