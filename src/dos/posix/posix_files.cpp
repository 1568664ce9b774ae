// The file services on the POSIX host. Handles are the host's file descriptors; names
// go through the DOS name mapping; refusals through the errno table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "dos/posix/posix_host.h"

namespace kvasdorn::dos::posix {

namespace {

constexpr std::uint8_t kCurrentDrive = 2;  // C:
constexpr std::uint8_t kAccessModeMask = 0x07;
constexpr std::uint8_t kReadAccess = 0;
constexpr std::uint8_t kWriteAccess = 1;
constexpr std::uint8_t kReadWriteAccess = 2;
constexpr std::uint16_t kInvalidAccessCode = 0x0C;
constexpr std::uint16_t kReadOnlyAttribute = 0x01;
constexpr std::uint16_t kDeviceIsStandardInput = 0x01;
constexpr std::uint16_t kDeviceIsNull = 0x04;
constexpr unsigned kNewFileMode = 0666;
constexpr unsigned kReadOnlyFileMode = 0444;
constexpr std::size_t kMostBytesPerCall = std::numeric_limits<std::uint16_t>::max();
constexpr const char* kNullDevice = "/dev/null";

// DOS 3.0 creates files read/write; the read-only attribute only marks the file.
unsigned ModeForAttributes(std::uint16_t attributes) {
  return (attributes & kReadOnlyAttribute) != 0 ? kReadOnlyFileMode : kNewFileMode;
}

bool IsNullDevice(const struct stat& status) {
  struct stat null_status {};
  return stat(kNullDevice, &null_status) == 0 && S_ISCHR(null_status.st_mode) &&
         null_status.st_rdev == status.st_rdev;
}

std::uint16_t CharacterDeviceWord(int descriptor, const struct stat& status) {
  std::uint16_t word = kDeviceIsCharacterDevice;
  if (isatty(descriptor)) word |= kDeviceIsStandardInput | kDeviceIsStandardOutput;
  if (S_ISCHR(status.st_mode) && IsNullDevice(status)) word |= kDeviceIsNull;
  return word;
}

}  // namespace

std::uint8_t PosixHost::GetCurrentDrive() { return kCurrentDrive; }

Outcome<HostName> PosixHost::MapForFile(std::string_view path) {
  Outcome<HostName> name = MapDosName(path, working_directory_);
  if (name.Failed()) return {{}, Refuse(name.error)};
  // DOS never opens or creates a directory as a file.
  if (name.value.is_directory) return {{}, Refuse(kAccessDenied)};
  return name;
}

Outcome<Handle> PosixHost::OpenHostFile(const std::string& host_path, int flags, unsigned mode,
                                        ErrnoContext context) {
  // The child interpreter is started only after the program has closed its files, so
  // none of them needs to reach it.
  const int descriptor = open(host_path.c_str(), flags | O_CLOEXEC, mode);
  if (descriptor < 0) return {0, RefuseErrno(errno, context)};
  if (descriptor > std::numeric_limits<Handle>::max()) {
    close(descriptor);
    return {0, Refuse(kTooManyOpenFiles)};
  }
  return {static_cast<Handle>(descriptor), 0};
}

// The sharing bits of the access byte have no counterpart: POSIX does not lock files
// against other processes.
Outcome<Handle> PosixHost::OpenFile(std::string_view path, std::uint8_t access) {
  int flags = 0;
  switch (access & kAccessModeMask) {
    case kReadAccess:
      flags = O_RDONLY;
      break;
    case kWriteAccess:
      flags = O_WRONLY;
      break;
    case kReadWriteAccess:
      flags = O_RDWR;
      break;
    default:
      return {0, Refuse(kInvalidAccessCode)};
  }
  Outcome<HostName> name = MapForFile(path);
  if (name.Failed()) return {0, name.error};
  if (!name.value.exists) return {0, Refuse(kFileNotFound)};
  return OpenHostFile(name.value.path, flags, 0, ErrnoContext::kFile);
}

Outcome<Handle> PosixHost::CreateFile(std::string_view path, std::uint16_t attributes) {
  Outcome<HostName> name = MapForFile(path);
  if (name.Failed()) return {0, name.error};
  return OpenHostFile(name.value.path, O_RDWR | O_CREAT | O_TRUNC, ModeForAttributes(attributes),
                      ErrnoContext::kCreatingFile);
}

Outcome<Handle> PosixHost::CreateNewFile(std::string_view path, std::uint16_t attributes) {
  Outcome<HostName> name = MapForFile(path);
  if (name.Failed()) return {0, name.error};
  if (name.value.exists) return {0, Refuse(kFileExists)};
  return OpenHostFile(name.value.path, O_RDWR | O_CREAT | O_EXCL, ModeForAttributes(attributes),
                      ErrnoContext::kCreatingFile);
}

std::uint16_t PosixHost::CloseFile(Handle handle) {
  if (close(handle) != 0) return RefuseErrno(errno, ErrnoContext::kFile);
  return 0;
}

// A disk file gives fewer bytes than asked only at its end, so short reads from the
// host are filled up until then.
Outcome<std::uint16_t> PosixHost::ReadFile(Handle handle, std::span<std::uint8_t> into) {
  into = into.first(std::min(into.size(), kMostBytesPerCall));
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = read(handle, into.data() + done, into.size() - done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      return {0, RefuseErrno(errno, ErrnoContext::kFile)};
    }
    done += static_cast<std::size_t>(got);
  }
  return {static_cast<std::uint16_t>(done), 0};
}

// A full disk is no error to DOS: the caller sees fewer bytes written than it asked.
// As on DOS, writing no bytes cuts a disk file at its position.
Outcome<std::uint16_t> PosixHost::WriteFile(Handle handle, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    struct stat status {};
    if (fstat(handle, &status) != 0) return {0, RefuseErrno(errno, ErrnoContext::kFile)};
    if (!S_ISREG(status.st_mode)) return {0, 0};
    const off_t position = lseek(handle, 0, SEEK_CUR);
    if (position < 0 || ftruncate(handle, position) != 0) {
      return {0, RefuseErrno(errno, ErrnoContext::kFile)};
    }
    return {0, 0};
  }
  bytes = bytes.first(std::min(bytes.size(), kMostBytesPerCall));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(handle, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (done > 0 || IsFullDisk(errno)) break;
      return {0, RefuseErrno(errno, ErrnoContext::kFile)};
    }
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return {static_cast<std::uint16_t>(done), 0};
}

Outcome<std::uint32_t> PosixHost::SeekFile(Handle handle, std::uint32_t position) {
  const off_t reached = lseek(handle, static_cast<off_t>(position), SEEK_SET);
  if (reached < 0) return {0, RefuseErrno(errno, ErrnoContext::kFile)};
  return {static_cast<std::uint32_t>(reached), 0};
}

Outcome<std::uint16_t> PosixHost::GetDeviceInformation(Handle handle) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return {0, RefuseErrno(errno, ErrnoContext::kFile)};
  if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return {kCurrentDrive, 0};
  return {CharacterDeviceWord(handle, status), 0};
}

std::uint16_t PosixHost::GetExtendedError() { return extended_error_; }

}  // namespace kvasdorn::dos::posix
