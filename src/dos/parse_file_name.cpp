// Function 29h as DOS parses a name into an unopened file control block.
#include "dos/parse_file_name.h"

#include <algorithm>
#include <string_view>

#include "dos/dos_text.h"
#include "dos/drive_letter.h"

namespace kvasdorn::dos {
namespace {

constexpr std::string_view kSeparators = ":.;,=+";
constexpr std::string_view kNameTerminators = ".\"/\\[]:|<>+=;,";

bool IsBlank(std::uint8_t byte) { return byte == ' ' || byte == '\t'; }

bool EndsName(std::uint8_t byte) {
  return byte <= ' ' || kNameTerminators.find(static_cast<char>(byte)) != std::string_view::npos;
}

class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> text) : text_(text) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  std::uint8_t Peek(std::size_t ahead = 0) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\r';
  }
  void Skip(std::size_t count = 1) { at_ = std::min(at_ + count, text_.size()); }
  std::size_t Position() const { return at_; }

 private:
  std::span<const std::uint8_t> text_;
  std::size_t at_ = 0;
};

void SkipBlanks(Cursor& cursor) {
  while (!cursor.AtEnd() && IsBlank(cursor.Peek())) cursor.Skip();
}

// Copies one field up to its terminator; '*' fills the rest with '?' and characters
// beyond the field's width are passed over, as DOS does.
template <std::size_t N>
void ParseField(Cursor& cursor, std::array<char, N>& field) {
  std::size_t filled = 0;
  while (!cursor.AtEnd() && !EndsName(cursor.Peek())) {
    const std::uint8_t byte = cursor.Peek();
    cursor.Skip();
    if (byte == '*') {
      std::fill(field.begin() + static_cast<std::ptrdiff_t>(filled), field.end(), '?');
      filled = N;
    } else if (filled < N) {
      field[filled++] = static_cast<char>(AsciiUpper(byte));
    }
  }
}

}  // namespace

std::size_t ParseFileNameIntoFcb(std::span<const std::uint8_t> text, FileControlBlock& fcb) {
  fcb = FileControlBlock{};
  Cursor cursor(text);
  SkipBlanks(cursor);
  if (!cursor.AtEnd() &&
      kSeparators.find(static_cast<char>(cursor.Peek())) != std::string_view::npos) {
    cursor.Skip();
    SkipBlanks(cursor);
  }
  const std::uint8_t first = AsciiUpper(cursor.Peek());
  if (IsDriveLetter(static_cast<char>(first)) && cursor.Peek(1) == ':') {
    fcb.drive = DriveOfLetter(static_cast<char>(first));
    cursor.Skip(2);
  }
  ParseField(cursor, fcb.name);
  if (cursor.Peek() == '.') {
    cursor.Skip();
    ParseField(cursor, fcb.extension);
  }
  return cursor.Position();
}

}  // namespace kvasdorn::dos
