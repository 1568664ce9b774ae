// Writes that carry on after a short count and an interrupted call, and say why they
// stopped in DOS's words.
#include "command/file_writes.h"

#include <unistd.h>

#include <cerrno>

#include "command/copy_messages.h"
#include "dos/posix_common/errno_mapping.h"
#include "dos/posix_common/regular_file.h"

namespace kvasdorn::command {

std::uint16_t FileError(int host_error) {
  return dos::posix::DosErrorFromErrno(host_error, dos::posix::ErrnoContext::File);
}

std::uint16_t WriteError(int host_error) {
  if (dos::posix::IsFullDisk(host_error)) return kDiskFull;
  return FileError(host_error);
}

std::uint16_t WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = write(descriptor, bytes, count);
    if (put < 0 && dos::posix::CallAgain(descriptor, errno)) continue;
    if (put < 0) return WriteError(errno);
    if (put == 0) return kDiskFull;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

std::uint16_t WriteAllAt(int descriptor, const std::uint8_t* bytes, std::size_t count, off_t offset,
                         std::size_t& written) {
  written = 0;
  while (written < count) {
    const ssize_t put =
        pwrite(descriptor, bytes + written, count - written, offset + static_cast<off_t>(written));
    if (put < 0 && dos::posix::CallAgain(descriptor, errno)) continue;
    if (put < 0) return WriteError(errno);
    if (put == 0) return kDiskFull;
    written += static_cast<std::size_t>(put);
  }
  return 0;
}

std::uint16_t Flush(int descriptor) {
  if (fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return WriteError(errno);
}

}  // namespace kvasdorn::command
