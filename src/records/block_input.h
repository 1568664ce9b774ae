// A record file's bytes as the line reader takes them: from the block, with the next
// block read from DOS when this one is used up.
#pragma once

#include "dos/dos.h"
#include "records/block_buffer.h"
#include "records/line_reader.h"

namespace kvasdorn {

// Reads the block that begins at `position`. After a read DOS refuses the reader sees the
// end mark, and `read_failed` tells the operation that the file did not really end
// there: a door file cut short must never pass for a complete one.
void FillBlock(dos::Dos& dos, dos::Handle handle, BlockBuffer& block, std::uint32_t position);

class BlockInput final : public ByteSource {
 public:
  BlockInput(dos::Dos& dos, dos::Handle handle, BlockBuffer& block)
      : dos_(dos), handle_(handle), block_(block) {}
  std::span<const std::uint8_t> Bytes() override;
  void Take(std::size_t count) override { block_.offset += count; }

 private:
  dos::Dos& dos_;
  dos::Handle handle_;
  BlockBuffer& block_;
};

}  // namespace kvasdorn
