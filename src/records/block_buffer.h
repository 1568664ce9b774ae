// The 1,024-byte block through which a record file's bytes pass, taken from DOS memory
// at open and given back at close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "dos/dos.h"

namespace kvasdorn {

inline constexpr std::size_t kBlockSize = 1024;
inline constexpr std::uint16_t kParagraphSize = 16;
inline constexpr std::uint16_t kBlockParagraphs = kBlockSize / kParagraphSize;

struct BlockBuffer {
  dos::MemoryBlock memory;
  bool taken = false;
  std::uint32_t position = 0;  // file position of the block's first byte
  std::size_t offset = 0;      // next byte within the block
  std::size_t valid = 0;       // input: bytes of the block read from the file
  bool end_of_data = false;    // input: DOS had no further bytes to give
  bool read_failed = false;    // input: DOS refused a seek or read of the file
  // Output: where DOS's file position for the handle stands, while it is known, so that
  // a block that begins there is written without a seek. Unknown after a refused call.
  std::optional<std::uint32_t> handle_position;
};

// False when DOS has no memory for it.
bool TakeBlock(dos::Dos& dos, BlockBuffer& block);
void GiveBackBlock(dos::Dos& dos, BlockBuffer& block);

}  // namespace kvasdorn
