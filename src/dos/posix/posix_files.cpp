// The file services on the POSIX host. Handles are the host's file descriptors; names
// go through the DOS name mapping; refusals through the errno table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include "dos/drive_letter.h"
#include "dos/posix/posix_host.h"
#include "dos/posix_common/regular_file.h"

namespace kvasdorn::dos::posix {

namespace {

constexpr std::uint16_t kReadOnlyAttribute = 0x01;
constexpr unsigned kNewFileMode = 0666;
constexpr unsigned kReadOnlyFileMode = 0444;
constexpr std::size_t kMostBytesPerCall = std::numeric_limits<std::uint16_t>::max();
constexpr const char* kNullDevice = "/dev/null";
// The last position a 32-bit DOS file position can hold.
constexpr std::uint64_t kLastDosPosition = std::numeric_limits<std::uint32_t>::max();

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

bool DeniesWriting(std::uint8_t access) {
  const std::uint8_t sharing = access & kSharingModeMask;
  return sharing == kDenyAll || sharing == kDenyWrite;
}

FileIdentity IdentityOf(const RegularFile& file) {
  return FileIdentity{file.status.st_dev, file.status.st_ino};
}

// Whether reading up to `count` bytes from `position` would carry the handle past the
// last position DOS has; past the file's end nothing is read. The file's size is asked
// only near that position.
bool ReadPassesLastPosition(int descriptor, std::uint64_t position, std::size_t count) {
  if (position + count <= kLastDosPosition) return false;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  return position + std::min<std::uint64_t>(count, size > position ? size - position : 0) >
         kLastDosPosition;
}

// How many bytes a write at `position` may still add before the position passes the last
// one DOS has.
std::size_t RoomBeforeLastPosition(std::uint64_t position, std::size_t count) {
  if (position >= kLastDosPosition) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(count, kLastDosPosition - position));
}

}  // namespace

// C: is the host's root, and the only drive.
std::uint8_t PosixHost::GetCurrentDrive() { return kDriveIndexC; }

// DOS asks for the same name several times on the way to one file (create-new refused,
// a look at what is there, the create): the answer is kept until a call of the program
// puts a new name on the disk or another name is asked for.
Outcome<HostName> PosixHost::MapForFile(std::string_view path) {
  if (!last_mapped_ || last_mapped_->dos_path != path) {
    Outcome<HostName> mapped = MapDosName(path, working_directory_);
    if (mapped.Failed()) {
      last_mapped_.reset();
      return {{}, Refuse(mapped.error)};
    }
    last_mapped_ = MappedName{std::string(path), std::move(mapped.value)};
  }
  const Outcome<HostName> name{last_mapped_->name, 0};
  // DOS never opens or creates a directory as a file.
  if (name.value.is_directory) return {{}, Refuse(kAccessDenied)};
  return name;
}

Outcome<Handle> PosixHost::OpenHostFile(const std::string& host_path, const HostOpen& request) {
  // The child interpreter is started only after the program has closed its files, so
  // none of them needs to reach it.
  const Outcome<RegularFile> opened =
      OpenRegularFile(host_path, request.flags, request.mode, request.context, request.seen);
  if (opened.Failed()) return {0, Refuse(opened.error)};
  const RegularFile& file = opened.value;
  const std::uint16_t refused = CheckOpened(file, request);
  if (refused != 0) {
    close(file.descriptor);
    return {0, Refuse(refused)};
  }
  const auto handle = static_cast<Handle>(file.descriptor);
  positions_[handle] = 0;
  if (request.denies_writing) denied_writing_[handle] = IdentityOf(file);
  return {handle, 0};
}

// The host opened the file; DOS still refuses it when it has no handle number for it,
// when the program holds it open deny-write, or when another launch holds it. Only then
// is a created file emptied.
std::uint16_t PosixHost::CheckOpened(const RegularFile& file, const HostOpen& request) {
  if (file.descriptor > std::numeric_limits<Handle>::max()) return kTooManyOpenFiles;
  if (request.writes && IsDeniedWriting(IdentityOf(file))) return kSharingViolation;
  if (request.held) {
    const std::uint16_t refused =
        launch_hold_.Take(file.descriptor, file.status.st_dev, file.status.st_ino);
    if (refused != 0) return refused;
  }
  if (request.empties && ftruncate(file.descriptor, 0) != 0) {
    return DosErrorFromErrno(errno, ErrnoContext::File);
  }
  return 0;
}

bool PosixHost::IsDeniedWriting(const FileIdentity& identity) const {
  for (const auto& [handle, denied] : denied_writing_) {
    if (denied == identity) return true;
  }
  return false;
}

// Of the sharing bits only deny-write has a counterpart, and only within this process:
// the one hold against other processes is the creates' (see LaunchHold).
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
      return {0, Refuse(kInvalidAccess)};
  }
  Outcome<HostName> name = MapForFile(path);
  if (name.Failed()) return {0, name.error};
  if (!name.value.exists) return {0, Refuse(kFileNotFound)};
  HostOpen request;
  request.flags = flags;
  request.seen = SeenAs(name.value.exists, name.value.status);
  request.writes = flags != O_RDONLY;
  request.denies_writing = DeniesWriting(access);
  return OpenHostFile(name.value.path, request);
}

Outcome<Handle> PosixHost::CreateFile(std::string_view path, std::uint16_t attributes) {
  Outcome<HostName> name = MapForFile(path);
  if (name.Failed()) return {0, name.error};
  HostOpen request;
  request.flags = O_RDWR | O_CREAT;
  request.seen = SeenAs(name.value.exists, name.value.status);
  request.mode = ModeForAttributes(attributes);
  request.context = ErrnoContext::CreatingFile;
  request.writes = true;
  request.empties = true;
  request.held = true;
  last_mapped_.reset();  // a new file gets its name, or the name was not as seen
  return OpenHostFile(name.value.path, request);
}

Outcome<Handle> PosixHost::CreateNewFile(std::string_view path, std::uint16_t attributes) {
  Outcome<HostName> name = MapForFile(path);
  if (name.Failed()) return {0, name.error};
  if (name.value.exists) return {0, Refuse(kFileExists)};
  HostOpen request;
  request.flags = O_RDWR | O_CREAT | O_EXCL;
  request.seen = EntrySeen::NoEntry;
  request.mode = ModeForAttributes(attributes);
  request.context = ErrnoContext::CreatingFile;
  request.writes = true;
  request.held = true;
  last_mapped_.reset();
  return OpenHostFile(name.value.path, request);
}

std::uint16_t PosixHost::CloseFile(Handle handle) {
  denied_writing_.erase(handle);
  positions_.erase(handle);
  if (close(handle) != 0) return RefuseErrno(errno, ErrnoContext::File);
  return 0;
}

// The position of a handle the program opened is kept here, so that neither a seek to
// where the handle already stands nor the 32-bit check costs a host call. Handles the
// process inherited, and any whose position a failed call left unknown, ask the host.
std::optional<std::uint64_t> PosixHost::PositionOf(Handle handle) {
  if (const auto known = positions_.find(handle); known != positions_.end()) {
    if (known->second) return known->second;
  }
  const off_t at = lseek(handle, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;  // not a disk file
  return static_cast<std::uint64_t>(at);
}

void PosixHost::MovedTo(Handle handle, std::optional<std::uint64_t> position) {
  if (const auto known = positions_.find(handle); known != positions_.end()) {
    known->second = position;
  }
}

// A disk file gives fewer bytes than asked only at its end, so short reads from the
// host are filled up until then. DOS has no position past 32 bits to read at: such a
// read is refused rather than let a reader's position wrap to the file's start.
Outcome<std::uint16_t> PosixHost::ReadFile(Handle handle, std::span<std::uint8_t> into) {
  into = into.first(std::min(into.size(), kMostBytesPerCall));
  const std::optional<std::uint64_t> position = PositionOf(handle);
  if (position && ReadPassesLastPosition(handle, *position, into.size())) {
    return {0, Refuse(kGeneralFailure)};
  }
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = read(handle, into.data() + done, into.size() - done);
    if (got == 0) break;
    if (got < 0) {
      if (CallAgain(handle, errno)) continue;
      if (done > 0) break;
      const int host_error = errno;
      MovedTo(handle, std::nullopt);
      return {0, RefuseErrno(host_error, ErrnoContext::File)};
    }
    done += static_cast<std::size_t>(got);
  }
  MovedTo(handle, position ? std::optional(*position + done) : std::nullopt);
  return {static_cast<std::uint16_t>(done), 0};
}

// As on DOS, writing no bytes cuts a disk file at its position.
Outcome<std::uint16_t> PosixHost::CutAtPosition(Handle handle) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return {0, RefuseErrno(errno, ErrnoContext::File)};
  if (!S_ISREG(status.st_mode)) return {0, 0};
  const std::optional<std::uint64_t> position = PositionOf(handle);
  if (!position || ftruncate(handle, static_cast<off_t>(*position)) != 0) {
    return {0, RefuseErrno(errno, ErrnoContext::File)};
  }
  return {0, 0};
}

// A full disk is no error to DOS: the caller sees fewer bytes written than it asked.
Outcome<std::uint16_t> PosixHost::WriteFile(Handle handle, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return CutAtPosition(handle);
  // A file that reaches the last 32-bit position is as full as a disk can make it.
  const std::optional<std::uint64_t> position = PositionOf(handle);
  bytes = bytes.first(std::min(bytes.size(), kMostBytesPerCall));
  if (position) bytes = bytes.first(RoomBeforeLastPosition(*position, bytes.size()));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(handle, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (CallAgain(handle, errno)) continue;
      if (done > 0 || IsFullDisk(errno)) break;
      const int host_error = errno;
      MovedTo(handle, std::nullopt);
      return {0, RefuseErrno(host_error, ErrnoContext::File)};
    }
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  MovedTo(handle, position ? std::optional(*position + done) : std::nullopt);
  return {static_cast<std::uint16_t>(done), 0};
}

// DOS asks for a position before every block it reads; where the handle already stands
// there, the host has nothing to do.
Outcome<std::uint32_t> PosixHost::SeekFile(Handle handle, std::uint32_t position) {
  if (const auto known = positions_.find(handle);
      known != positions_.end() && known->second == position) {
    return {position, 0};
  }
  const off_t reached = lseek(handle, static_cast<off_t>(position), SEEK_SET);
  if (reached < 0) {
    const int host_error = errno;
    MovedTo(handle, std::nullopt);
    return {0, RefuseErrno(host_error, ErrnoContext::File)};
  }
  MovedTo(handle, static_cast<std::uint64_t>(reached));
  return {static_cast<std::uint32_t>(reached), 0};
}

Outcome<std::uint32_t> PosixHost::SeekFileEnd(Handle handle) {
  const off_t reached = lseek(handle, 0, SEEK_END);
  if (reached < 0) {
    const int host_error = errno;
    MovedTo(handle, std::nullopt);
    return {0, RefuseErrno(host_error, ErrnoContext::File)};
  }
  MovedTo(handle, static_cast<std::uint64_t>(reached));
  if (static_cast<std::uint64_t>(reached) > kLastDosPosition) return {0, Refuse(kGeneralFailure)};
  return {static_cast<std::uint32_t>(reached), 0};
}

// Always room enough: kvasdorn-command writes the new door file beside the old one and
// renames it over it, or secures the room before it writes in place, so a COPY that runs
// out of room leaves the door file whole. What a file system's free count says would
// not tell what that replace needs (the whole new file, reserved blocks, quotas) either.
Outcome<DiskSpace> PosixHost::GetDiskFreeSpace(std::uint8_t) {
  return {{1, std::numeric_limits<std::uint32_t>::max()}, 0};
}

// The program's own files were opened as regular files only.
Outcome<std::uint16_t> PosixHost::GetDeviceInformation(Handle handle) {
  if (positions_.contains(handle)) return {kDriveIndexC, 0};
  struct stat status {};
  if (fstat(handle, &status) != 0) return {0, RefuseErrno(errno, ErrnoContext::File)};
  if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return {kDriveIndexC, 0};
  return {CharacterDeviceWord(handle, status), 0};
}

}  // namespace kvasdorn::dos::posix
