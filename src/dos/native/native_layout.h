// The rules by which the DOS program meets DOS's memory and structures from inside its one
// segment. Plain functions of their inputs, so that they are tested on any machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "dos/dos.h"

namespace kvasdorn::dos::native {

inline constexpr std::uint32_t kSegmentBytes = 0x10000;
inline constexpr std::uint32_t kParagraphBytes = 16;
inline constexpr std::size_t kFcbBytes = 37;

// The fields of the program's PSP that it reads or changes, by offset in its segment.
inline constexpr std::uint16_t kPspTerminateAddress = 0x0A;
inline constexpr std::uint16_t kPspEnvironmentSegment = 0x2C;
inline constexpr std::uint16_t kPspTailLength = 0x80;
inline constexpr std::uint16_t kPspCommandTail = 0x81;

// The BIOS data area: the words the program reads there, by offset in its segment.
inline constexpr std::uint16_t kBiosDataSegment = 0x0040;
inline constexpr std::uint16_t kBiosColumns = 0x004A;
inline constexpr std::uint16_t kBiosPageStart = 0x004E;
inline constexpr std::uint16_t kBiosLastRow = 0x0084;

// The EXEC parameter block of function 4Bh, 00h, as DOS reads it.
struct [[gnu::packed]] ExecBlockLayout {
  std::uint16_t environment_segment;
  std::uint16_t tail_offset;
  std::uint16_t tail_segment;
  std::uint16_t first_fcb_offset;
  std::uint16_t first_fcb_segment;
  std::uint16_t second_fcb_offset;
  std::uint16_t second_fcb_segment;
};

// Where a block of `bytes` at `block_segment` lies in the program's segment, or nothing
// when a near pointer cannot reach all of it.
std::optional<std::uint16_t> NearOffsetOfBlock(std::uint16_t block_segment,
                                               std::uint16_t program_segment, std::uint32_t bytes);

// How far the environment block at `segment` may be read: its memory block's size, which
// the memory control block in the paragraph before it gives when that is one ('M' or 'Z'),
// but never past 32 KiB. Segment 0 in the PSP is no environment at all: nothing is read.
std::size_t EnvironmentReach(std::uint16_t segment, std::uint8_t block_mark,
                             std::uint16_t block_paragraphs);

// How far a block that DOS placed out of the program's reach must grow so that DOS places
// no second block of its size in the same hole, from its memory control block's mark and
// the control block behind it: its own paragraphs, with that block and its header where
// the one behind is free and could hold a second; the last block has none behind.
// Nothing when what lies behind is no control block or the sum is more than a block
// holds: DOS must then be asked.
std::optional<std::uint16_t> HoleRoom(std::uint8_t own_mark, std::uint16_t paragraphs,
                                      std::uint8_t next_mark, std::uint16_t next_owner,
                                      std::uint16_t next_paragraphs);

// The unopened file control block that EXEC hands a child, and the fields that function
// 29h leaves in one.
std::array<std::uint8_t, kFcbBytes> UnopenedFcb(const FileControlBlock& fcb);
FileControlBlock ParsedFcb(std::span<const std::uint8_t, kFcbBytes> bytes);

// Whether function 5800h's answer is an allocation strategy: first, best or last fit
// (0 to 2), in low memory, high memory only (40h) or high memory first (80h).
bool IsAllocationStrategy(std::uint16_t answer);

// The entry code's test of the processor (real_mode.S, _start), on the FLAGS it reads back
// after clearing bits 12-15 and after setting them: the 8086 and 8088 keep them set, the
// 80286 in real mode keeps them clear; a 386 or later lets bits 12-14 be set.
bool IsThe386OrLater(std::uint16_t flags_after_clearing, std::uint16_t flags_after_setting);

// The screen's rows from the BIOS data area's byte at 0040:0084, the last row's number:
// 25 where it holds none (0, as before the EGA) or none that fits a row count.
std::uint8_t ScreenRows(std::uint8_t last_row);

// The segment of the text screen in a video mode: the monochrome adapter's or the colour
// one's. Empty for the graphics modes.
std::optional<std::uint16_t> TextScreenSegment(std::uint8_t mode);

}  // namespace kvasdorn::dos::native
