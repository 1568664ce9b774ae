// The writes and flushes that both ways of replacing a file make, each failure reported
// as the DOS error COPY names.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace kvasdorn::command {

// The DOS error of a refused call on a file that is there.
std::uint16_t FileError(int host_error);

// The same for a write, where a full disk, a quota or a file-size limit is 0x27.
std::uint16_t WriteError(int host_error);

// Writes all `count` bytes at the file's position; 0 or the DOS error.
std::uint16_t WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t count);

// Writes all `count` bytes at `offset`, counting in `written` how many are in the file,
// also when it fails part way; 0 or the DOS error.
std::uint16_t WriteAllAt(int descriptor, const std::uint8_t* bytes, std::size_t count, off_t offset,
                         std::size_t& written);

// Puts the file's bytes on the disk; a file system that cannot flush has nothing to lose
// by it. 0 or the DOS error.
std::uint16_t Flush(int descriptor);

}  // namespace kvasdorn::command
