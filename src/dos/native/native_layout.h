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

// Where a block of `bytes` at `block_segment` lies in the program's segment, or nothing
// when a near pointer cannot reach all of it.
std::optional<std::uint16_t> NearOffsetOfBlock(std::uint16_t block_segment,
                                               std::uint16_t program_segment, std::uint32_t bytes);

// `copied` holds the first bytes of an environment block. Returns how much of it is a
// block of whole entries: up to and including the empty entry that ends the block, or
// else up to the last entry that fits, with its end written into the last byte kept.
std::size_t WholeEnvironmentEntries(std::span<std::uint8_t> copied);

// The unopened file control block that EXEC hands a child, and the fields that function
// 29h leaves in one.
std::array<std::uint8_t, kFcbBytes> UnopenedFcb(const FileControlBlock& fcb);
FileControlBlock ParsedFcb(std::span<const std::uint8_t, kFcbBytes> bytes);

// The segment of the text screen in a video mode: the monochrome adapter's or the colour
// one's. Empty for the graphics modes.
std::optional<std::uint16_t> TextScreenSegment(std::uint8_t mode);

}  // namespace kvasdorn::dos::native
