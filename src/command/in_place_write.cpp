// The in-place write: room first, then the old bytes written over, then the file cut to
// length, and on any failure the old bytes written back. Nothing but the room the file
// already holds is needed to undo it.
#include "command/in_place_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <vector>

#include "command/file_writes.h"
#include "dos/posix_common/regular_file.h"

namespace kvasdorn::command {

namespace {

using dos::posix::OpenRegularFile;
using dos::posix::RegularFile;

constexpr std::size_t kReadBlockBytes = 64 * 1024;
constexpr std::size_t kToTheEnd = std::numeric_limits<std::size_t>::max();

// Up to `limit` bytes from `offset` on, or fewer where the file ends first.
std::uint16_t ReadRange(int descriptor, off_t offset, std::size_t limit,
                        std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, kReadBlockBytes> block;
  while (bytes.size() < limit) {
    const std::size_t wanted = std::min(block.size(), limit - bytes.size());
    const ssize_t got =
        pread(descriptor, block.data(), wanted, offset + static_cast<off_t>(bytes.size()));
    if (got < 0 && dos::posix::CallAgain(descriptor, errno)) continue;
    if (got < 0) return FileError(errno);
    if (got == 0) break;
    bytes.insert(bytes.end(), block.data(), block.data() + got);
  }
  return 0;
}

// The destination, opened to read as well where the user may, so that its old bytes can
// be kept; one they may only write is still written, as DOS's COPY writes it.
dos::Outcome<RegularFile> OpenDestination(const LinkTarget& target, bool& readable) {
  // Whatever took the file's place since it was looked at must not be written or waited on.
  constexpr int kNoLink = O_NOFOLLOW;
  readable = true;
  dos::Outcome<RegularFile> opened =
      OpenRegularFile(target.path, O_RDWR | kNoLink, 0, dos::posix::ErrnoContext::File);
  if (opened.error != dos::kAccessDenied) return opened;
  readable = false;
  return OpenRegularFile(target.path, O_WRONLY | kNoLink, 0, dos::posix::ErrnoContext::File);
}

class InPlaceWrite {
 public:
  InPlaceWrite(int descriptor, off_t old_size) : descriptor_(descriptor), old_size_(old_size) {}
  ~InPlaceWrite() { close(descriptor_); }
  InPlaceWrite(const InPlaceWrite&) = delete;
  InPlaceWrite& operator=(const InPlaceWrite&) = delete;

  // The old bytes that the new contents will write over.
  std::uint16_t KeepOldBytes(std::size_t count) {
    if (std::uint16_t failed = ReadRange(descriptor_, 0, count, old_head_)) return failed;
    backed_up_ = true;
    return 0;
  }

  std::uint16_t Write(const std::vector<std::uint8_t>& contents) {
    const auto old_size = static_cast<std::size_t>(old_size_);
    const std::size_t overlap = std::min(contents.size(), old_size);
    if (contents.size() > old_size) {
      std::size_t grown = 0;
      std::uint16_t failed = WriteAllAt(descriptor_, contents.data() + old_size,
                                        contents.size() - old_size, old_size_, grown);
      if (failed == 0) failed = Flush(descriptor_);
      if (failed != 0) return Undone(failed);
    }
    if (std::uint16_t failed = WriteAllAt(descriptor_, contents.data(), overlap, 0, overwritten_)) {
      return Undone(failed);
    }
    if (contents.size() < old_size &&
        ftruncate(descriptor_, static_cast<off_t>(contents.size())) != 0) {
      return Undone(WriteError(errno));
    }
    if (std::uint16_t failed = Flush(descriptor_)) return Undone(failed);
    return 0;
  }

 private:
  // Puts back the old bytes written over and the old length, which gives back the room
  // taken; returns the failure that made it necessary.
  std::uint16_t Undone(std::uint16_t failure) {
    if (backed_up_) {
      std::size_t restored = 0;
      WriteAllAt(descriptor_, old_head_.data(), std::min(overwritten_, old_head_.size()), 0,
                 restored);
    }
    [[maybe_unused]] const int cut = ftruncate(descriptor_, old_size_);
    Flush(descriptor_);
    return failure;
  }

  int descriptor_;
  off_t old_size_;
  std::vector<std::uint8_t> old_head_;
  bool backed_up_ = false;
  std::size_t overwritten_ = 0;  // bytes of the old contents written over so far
};

}  // namespace

std::uint16_t WriteInPlace(int source, off_t source_start, const LinkTarget& target) {
  bool readable = false;
  const dos::Outcome<RegularFile> opened = OpenDestination(target, readable);
  if (opened.Failed()) return opened.error;
  InPlaceWrite file(opened.value.descriptor, opened.value.status.st_size);
  std::vector<std::uint8_t> contents;
  if (std::uint16_t failed = ReadRange(source, source_start, kToTheEnd, contents)) return failed;
  if (readable) {
    const auto overlap = std::min<std::size_t>(contents.size(), opened.value.status.st_size);
    if (std::uint16_t failed = file.KeepOldBytes(overlap)) return failed;
  }
  return file.Write(contents);
}

}  // namespace kvasdorn::command
