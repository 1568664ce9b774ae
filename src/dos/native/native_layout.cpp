// What the DOS program can reach, and how DOS lays out what it hands over.
#include "dos/native/native_layout.h"

#include <algorithm>

namespace kvasdorn::dos::native {
namespace {

constexpr std::uint8_t kMiddleBlock = 'M';
constexpr std::uint8_t kLastBlock = 'Z';
constexpr std::uint8_t kMonochromeMode = 7;
constexpr std::uint8_t kLastColourTextMode = 3;
constexpr std::uint16_t kMonochromeScreen = 0xB000;
constexpr std::uint16_t kColourScreen = 0xB800;

}  // namespace

std::optional<std::uint16_t> NearOffsetOfBlock(std::uint16_t block_segment,
                                               std::uint16_t program_segment, std::uint32_t bytes) {
  if (block_segment < program_segment) return std::nullopt;
  const std::uint32_t offset =
      static_cast<std::uint32_t>(block_segment - program_segment) * kParagraphBytes;
  if (offset >= kSegmentBytes || bytes > kSegmentBytes - offset) return std::nullopt;
  return static_cast<std::uint16_t>(offset);
}

std::size_t EnvironmentReach(std::uint16_t segment, std::uint8_t block_mark,
                             std::uint16_t block_paragraphs) {
  if (segment == 0) return 0;
  if (block_mark != kMiddleBlock && block_mark != kLastBlock) return kLargestEnvironment;
  return std::min<std::size_t>(std::size_t{block_paragraphs} * kParagraphBytes,
                               kLargestEnvironment);
}

std::optional<std::uint16_t> HoleRoom(std::uint8_t own_mark, std::uint16_t paragraphs,
                                      std::uint8_t next_mark, std::uint16_t next_owner,
                                      std::uint16_t next_paragraphs) {
  constexpr std::uint16_t kFreeBlock = 0;
  if (own_mark == kLastBlock) return paragraphs;
  if (next_mark != kMiddleBlock && next_mark != kLastBlock) return std::nullopt;
  // A free block smaller than this one can take no second block of its size.
  if (next_owner != kFreeBlock || next_paragraphs < paragraphs) return paragraphs;
  const std::uint32_t room = std::uint32_t{paragraphs} + 1 + next_paragraphs;
  if (room > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(room);
}

std::array<std::uint8_t, kFcbBytes> UnopenedFcb(const FileControlBlock& fcb) {
  std::array<std::uint8_t, kFcbBytes> bytes{};
  bytes[0] = fcb.drive;
  std::copy(fcb.name.begin(), fcb.name.end(), bytes.begin() + 1);
  std::copy(fcb.extension.begin(), fcb.extension.end(), bytes.begin() + 1 + fcb.name.size());
  return bytes;
}

FileControlBlock ParsedFcb(std::span<const std::uint8_t, kFcbBytes> bytes) {
  FileControlBlock fcb;
  fcb.drive = bytes[0];
  std::copy_n(bytes.begin() + 1, fcb.name.size(), fcb.name.begin());
  std::copy_n(bytes.begin() + 1 + static_cast<std::ptrdiff_t>(fcb.name.size()),
              fcb.extension.size(), fcb.extension.begin());
  return fcb;
}

bool IsAllocationStrategy(std::uint16_t answer) {
  constexpr std::uint16_t kFitBits = 0x03;
  constexpr std::uint16_t kLastFit = 0x02;
  constexpr std::uint16_t kHighMemoryOnly = 0x40;
  constexpr std::uint16_t kHighMemoryFirst = 0x80;
  const std::uint16_t memory = answer & ~kFitBits;
  const bool known_memory = memory == 0 || memory == kHighMemoryOnly || memory == kHighMemoryFirst;
  return known_memory && (answer & kFitBits) <= kLastFit;
}

bool IsThe386OrLater(std::uint16_t flags_after_clearing, std::uint16_t flags_after_setting) {
  constexpr std::uint16_t kHighFlags = 0xF000;
  if ((flags_after_clearing & kHighFlags) == kHighFlags) return false;  // 8086, 8088
  return (flags_after_setting & kHighFlags) != 0;                       // else the 80286
}

std::uint8_t ScreenRows(std::uint8_t last_row) {
  constexpr std::uint8_t kDefaultRows = 25;
  if (last_row == 0 || last_row == 0xFF) return kDefaultRows;
  return static_cast<std::uint8_t>(last_row + 1);
}

std::optional<std::uint16_t> TextScreenSegment(std::uint8_t mode) {
  if (mode == kMonochromeMode) return kMonochromeScreen;
  if (mode <= kLastColourTextMode) return kColourScreen;
  return std::nullopt;
}

}  // namespace kvasdorn::dos::native
