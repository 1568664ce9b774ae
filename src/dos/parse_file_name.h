// DOS's parse-file-name service (function 29h, parse control 01h) as DOS itself does
// it; every host answers the service with this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dos/dos.h"

namespace kvasdorn::dos {

// Skips leading separators, parses one file name into `fcb` (drive, name and extension,
// blank-filled) and returns how many bytes of `text` it took.
std::size_t ParseFileNameIntoFcb(std::span<const std::uint8_t> text, FileControlBlock& fcb);

}  // namespace kvasdorn::dos
