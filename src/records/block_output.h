// A record file's bytes on their way to DOS: into the block, and out in whole blocks.
#pragma once

#include <cstdint>
#include <span>

#include "dos/dos.h"
#include "records/block_buffer.h"
#include "records/file_status.h"

namespace kvasdorn {

// Stores `bytes` into the block; a full block is written out first whenever another
// byte is to go in. Stops at the first failed write and gives its status.
FileStatus StoreBytes(dos::Dos& dos, dos::Handle handle, BlockBuffer& block,
                      std::span<const std::uint8_t> bytes);

// Writes the bytes stored so far at the block's file position: "34" when DOS wrote
// fewer than asked, a refusal's status from MapDosError.
FileStatus WriteBlock(dos::Dos& dos, dos::Handle handle, BlockBuffer& block);

}  // namespace kvasdorn
