// Fuzz target: resolving a name field. The first input byte is the current drive as a
// letter ("C" for C:), the rest is the field's content, cut to 80 characters. Each field
// lies in a heap block of exactly its width, so a read past either end shows. The result
// is checked against the naming rules worked out afresh here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "records/file_name.h"

namespace {

using kvasdorn::ResolvedName;

constexpr std::size_t kFieldWidth = 80;
constexpr std::size_t kDriveLetters = 26;
constexpr std::string_view kNamedTerminators = ":.;,=+/\"[]<>|";

bool IsTerminator(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte >= 0x80 || kNamedTerminators.find(c) != std::string_view::npos;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Mapped(std::string_view text, char (*map)(char)) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), map);
  return result;
}

std::string Trimmed(std::span<const char> part) {
  std::string text(part.begin(), part.end());
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::optional<ResolvedName> ResolveIn(std::string_view content, std::size_t width, char padding,
                                      std::uint8_t drive) {
  std::vector<char> field(width, padding);  // exactly `width` bytes on the heap
  std::copy_n(content.begin(), std::min(content.size(), width), field.begin());
  return kvasdorn::ResolveFileName(field, drive);
}

// What the rules make of a field: the DOS path, or nothing for an invalid name. `unsettled`
// tells that the name holds "?" or "*", where refusing the name is as good as resolving
// it.
struct Expected {
  std::optional<std::string> dos_path;
  bool unsettled = false;
};

std::size_t RunEnd(std::string_view field, std::size_t at, bool dot_ends) {
  while (at < field.size() && (!IsTerminator(field[at]) || (!dot_ends && field[at] == '.'))) {
    ++at;
  }
  return at;
}

Expected Expect(std::string_view field, std::uint8_t drive) {
  const bool names_drive = field.size() >= 2 && field[1] == ':' && !IsTerminator(field[0]);
  const char letter = names_drive ? field[0] : static_cast<char>('A' + drive);
  const std::size_t start = names_drive ? 2 : 0;
  const std::string_view path = field.substr(start, RunEnd(field, start, false) - start);
  const std::size_t last_mark = path.rfind('\\');
  const std::string_view directory =
      last_mark == std::string_view::npos ? std::string_view() : path.substr(0, last_mark + 1);
  const std::size_t name_start = start + directory.size();
  const std::string_view name =
      field.substr(name_start, RunEnd(field, name_start, true) - name_start);
  std::size_t after = name_start + name.size();
  std::string_view extension;
  if (after < field.size() && field[after] == '.') {
    extension = field.substr(after + 1, RunEnd(field, after + 1, true) - (after + 1));
    after += 1 + extension.size();
  }
  // Nothing but blanks may follow the name, up to the field's first zero byte.
  const std::string_view rest = field.substr(after, field.find('\0', after) - after);
  Expected expected;
  if (directory.size() > 63 || name.empty() || name.size() > 8 || extension.size() > 3 ||
      rest.find_first_not_of(' ') != std::string_view::npos) {
    return expected;
  }
  const std::string text = std::string(directory) + std::string(name) + std::string(extension);
  expected.unsettled = text.find_first_of("?*") != std::string::npos;
  expected.dos_path = Mapped(std::string(1, letter) + ':' + std::string(directory) +
                                 std::string(name) + '.' + std::string(extension),
                             Lower);
  return expected;
}

// What any resolved name has to look like, whatever field it came from.
void CheckShape(const ResolvedName& resolved) {
  const std::string path(resolved.dos_path.View());
  FUZZ_CHECK(path.size() >= 4 && path[1] == ':');
  FUZZ_CHECK(std::none_of(path.begin(), path.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
  // The drive may itself be a backslash: the directory starts after the ":".
  const std::size_t last_mark = path.rfind('\\');
  const std::size_t name_start =
      last_mark == std::string::npos || last_mark < 2 ? 2 : last_mark + 1;
  FUZZ_CHECK(name_start - 2 <= 63);
  const std::size_t dot = path.find('.', name_start);
  FUZZ_CHECK(dot != std::string::npos);
  const std::string name = path.substr(name_start, dot - name_start);
  const std::string extension = path.substr(dot + 1);
  FUZZ_CHECK(!name.empty() && name.size() <= 8);
  FUZZ_CHECK(extension.size() <= 3);
  FUZZ_CHECK(std::none_of(name.begin(), name.end(), IsTerminator));
  FUZZ_CHECK(std::none_of(extension.begin(), extension.end(), IsTerminator));
  const std::string directory = path.substr(2, name_start - 2);
  FUZZ_CHECK(std::none_of(directory.begin(), directory.end(),
                          [](char c) { return IsTerminator(c) && c != '.'; }));

  // The name parts hold the same name, padded with spaces, and the short name is made of
  // them and the drive.
  const kvasdorn::NameParts& parts = resolved.parts;
  FUZZ_CHECK(Mapped(Trimmed(parts.name), Lower) == name);
  FUZZ_CHECK(Mapped(Trimmed(parts.extension), Lower) == extension);
  FUZZ_CHECK(std::all_of(parts.name.begin() + static_cast<std::ptrdiff_t>(name.size()),
                         parts.name.end(), [](char c) { return c == ' '; }));
  FUZZ_CHECK(std::all_of(parts.extension.begin() + static_cast<std::ptrdiff_t>(extension.size()),
                         parts.extension.end(), [](char c) { return c == ' '; }));
  FUZZ_CHECK(static_cast<char>(Lower(static_cast<char>('A' + parts.drive - 1))) == path[0]);
  const std::string short_name = Mapped(
      std::string(1, path[0]) + ':' + name + (extension.empty() ? "" : "." + extension), Upper);
  FUZZ_CHECK(kvasdorn::ShortNameOf(parts) == short_name);
}

bool SamePaths(const std::optional<ResolvedName>& a, const std::optional<ResolvedName>& b) {
  return a.has_value() == b.has_value() && (!a || a->dos_path == b->dos_path.View());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto drive =
      static_cast<std::uint8_t>(static_cast<std::uint8_t>(data[0] - 'A') % kDriveLetters);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view content = input.substr(0, std::min(input.size(), kFieldWidth));

  // The zero bytes of a fresh field and the blanks of a padded one both end the name, and
  // so does the end of a field just wide enough for the content.
  const std::optional<ResolvedName> resolved = ResolveIn(content, kFieldWidth, '\0', drive);
  const std::optional<ResolvedName> blank_padded = ResolveIn(content, kFieldWidth, ' ', drive);
  const std::optional<ResolvedName> exact = ResolveIn(content, content.size(), ' ', drive);
  FUZZ_CHECK(SamePaths(resolved, blank_padded));
  FUZZ_CHECK(SamePaths(resolved, exact));
  if (resolved) {
    FUZZ_CHECK(resolved->parts == blank_padded->parts);
    FUZZ_CHECK(resolved->parts == exact->parts);
  }

  const Expected expected = Expect(content, drive);
  if (!expected.unsettled) {
    FUZZ_CHECK(resolved.has_value() == expected.dos_path.has_value());
  } else if (!expected.dos_path) {
    FUZZ_CHECK(!resolved);
  }
  if (!resolved) return 0;
  FUZZ_CHECK(resolved->dos_path == *expected.dos_path);
  CheckShape(*resolved);

  // Case makes no difference to the path, and a DOS path resolves to itself.
  FUZZ_CHECK(SamePaths(resolved, ResolveIn(Mapped(content, Upper), kFieldWidth, '\0', drive)));
  const std::optional<ResolvedName> again =
      ResolveIn(resolved->dos_path.View(), kFieldWidth, '\0',
                static_cast<std::uint8_t>((drive + 1) % kDriveLetters));
  FUZZ_CHECK(again && again->dos_path == resolved->dos_path.View());
  return 0;
}
