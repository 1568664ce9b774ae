// The Windows host's file services: DOS's handle calls through CreateFileA and its
// kin, with DOS's sharing modes and a full disk reported as DOS reports it.
#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "dos/dos_text.h"
#include "dos/drive_letter.h"
#include "dos/windows/win32_api.h"
#include "dos/windows/windows_errors.h"
#include "dos/windows/windows_host.h"

namespace kvasdorn::dos::windows {
namespace {

// The attribute bits that DOS and Windows share: read-only, hidden, system, archive.
constexpr std::uint16_t kFileAttributes = 0x27;

constexpr std::uint16_t kConsoleDevice =
    kDeviceIsCharacterDevice | kDeviceIsStandardOutput | kDeviceIsStandardInput;

constexpr DWORD kAnyoneMayShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct OpenMode {
  DWORD access = 0;
  DWORD share = 0;
  bool valid = false;
};

OpenMode OpenModeOf(std::uint8_t access_byte) {
  OpenMode mode;
  switch (access_byte & kAccessModeMask) {
    case kReadAccess:
      mode.access = GENERIC_READ;
      break;
    case kWriteAccess:
      mode.access = GENERIC_WRITE;
      break;
    case kReadWriteAccess:
      mode.access = GENERIC_READ | GENERIC_WRITE;
      break;
    default:
      return mode;
  }
  switch (access_byte & kSharingModeMask) {
    // Compatibility mode lets every other opener in: DOS's own checks for it have no
    // counterpart in Windows.
    case kCompatibility:
      mode.share = kAnyoneMayShare;
      break;
    case kDenyAll:
      mode.share = 0;
      break;
    case kDenyWrite:
      mode.share = FILE_SHARE_READ;
      break;
    case kDenyRead:
      mode.share = FILE_SHARE_WRITE;
      break;
    case kDenyNone:
      mode.share = kAnyoneMayShare;
      break;
    default:
      return mode;
  }
  mode.valid = true;
  return mode;
}

// DOS stores names in upper case. Windows finds an existing file whatever its case and
// keeps its spelling, so only a file created here takes the upper-case name.
std::string HostPath(std::string_view dos_path) {
  std::string path(dos_path);
  std::transform(path.begin(), path.end(), path.begin(), [](char c) { return AsciiUpper(c); });
  return path;
}

DWORD CreationAttributes(std::uint16_t attributes) {
  const DWORD kept = attributes & kFileAttributes;
  return kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
}

DWORD LongestCall(std::size_t bytes) {
  return static_cast<DWORD>(
      std::min<std::size_t>(bytes, std::numeric_limits<std::uint16_t>::max()));
}

}  // namespace

std::uint8_t WindowsHost::GetCurrentDrive() {
  std::array<char, MAX_PATH + 1> directory{};
  const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(directory.size()), directory.data());
  const char letter = directory[0];
  // A network path (\\server\share) has no letter; DOS would stand on C:.
  if (length < 2 || directory[1] != ':') return kDriveIndexC;
  const char upper = AsciiUpper(letter);
  if (IsDriveLetter(upper)) return DriveIndexOfLetter(upper);
  return kDriveIndexC;
}

Outcome<Handle> WindowsHost::OpenFile(std::string_view path, std::uint8_t access) {
  const OpenMode mode = OpenModeOf(access);
  if (!mode.valid) return {0, Refuse(kInvalidAccess)};
  return OpenNative(path, mode.access, mode.share, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

Outcome<Handle> WindowsHost::CreateFile(std::string_view path, std::uint16_t attributes) {
  return CreateHeld(path, CREATE_ALWAYS, attributes);
}

Outcome<Handle> WindowsHost::CreateNewFile(std::string_view path, std::uint16_t attributes) {
  return CreateHeld(path, CREATE_NEW, attributes);
}

// One launch per working directory: the hold is taken before Windows empties anything,
// so a second launch's create is refused as a sharing violation with the file whole.
// A new file is made first, so that create-new still finds any file that is there.
Outcome<Handle> WindowsHost::CreateHeld(std::string_view path, std::uint32_t disposition,
                                        std::uint16_t attributes) {
  if (handles_.Full()) return {0, Refuse(kTooManyOpenFiles)};
  const std::string host_path = HostPath(path);
  launch_hold_.Release(host_path);
  const bool make_new = disposition == CREATE_NEW;
  if (!make_new) {
    if (const std::uint16_t refused = launch_hold_.Take(host_path, true)) {
      return {0, Refuse(refused)};
    }
  }
  const Outcome<Handle> created = OpenNative(path, GENERIC_READ | GENERIC_WRITE, kAnyoneMayShare,
                                             disposition, CreationAttributes(attributes));
  if (created.Failed() || !make_new) return created;
  if (const std::uint16_t refused = launch_hold_.Take(host_path, false)) {
    CloseHandle(handles_.Find(created.value));
    handles_.Remove(created.value);
    return {0, Refuse(refused)};
  }
  return created;
}

std::uint16_t WindowsHost::CloseFile(Handle handle) {
  const HandleTable::Native native = handles_.Find(handle);
  if (native == nullptr) return Refuse(kInvalidHandle);
  handles_.Remove(handle);
  if (!CloseHandle(native)) return Refuse(DosErrorFromWindows(GetLastError()));
  return 0;
}

Outcome<std::uint16_t> WindowsHost::ReadFile(Handle handle, std::span<std::uint8_t> into) {
  const HandleTable::Native native = handles_.Find(handle);
  if (native == nullptr) return {0, Refuse(kInvalidHandle)};
  DWORD read = 0;
  if (!::ReadFile(native, into.data(), LongestCall(into.size()), &read, nullptr)) {
    const DWORD error = GetLastError();
    // The writer of a pipe has gone: for DOS that is the end of the input.
    if (error == ERROR_BROKEN_PIPE) return {0, 0};
    return {0, Refuse(DosErrorFromWindows(error))};
  }
  return {static_cast<std::uint16_t>(read), 0};
}

Outcome<std::uint16_t> WindowsHost::WriteFile(Handle handle, std::span<const std::uint8_t> bytes) {
  const HandleTable::Native native = handles_.Find(handle);
  if (native == nullptr) return {0, Refuse(kInvalidHandle)};
  // DOS takes a write of no bytes to a disk file as "the file ends here".
  if (bytes.empty()) {
    if (GetFileType(native) == FILE_TYPE_DISK && !SetEndOfFile(native)) {
      return {0, Refuse(DosErrorFromWindows(GetLastError()))};
    }
    return {0, 0};
  }
  DWORD written = 0;
  if (!::WriteFile(native, bytes.data(), LongestCall(bytes.size()), &written, nullptr)) {
    const DWORD error = GetLastError();
    if (IsDiskFull(error)) return {static_cast<std::uint16_t>(written), 0};
    return {0, Refuse(DosErrorFromWindows(error))};
  }
  return {static_cast<std::uint16_t>(written), 0};
}

Outcome<std::uint32_t> WindowsHost::SeekFile(Handle handle, std::uint32_t position) {
  const HandleTable::Native native = handles_.Find(handle);
  if (native == nullptr) return {0, Refuse(kInvalidHandle)};
  LARGE_INTEGER distance{};
  distance.QuadPart = position;
  LARGE_INTEGER reached{};
  if (!SetFilePointerEx(native, distance, &reached, FILE_BEGIN)) {
    return {0, Refuse(DosErrorFromWindows(GetLastError()))};
  }
  return {static_cast<std::uint32_t>(reached.QuadPart), 0};
}

Outcome<std::uint32_t> WindowsHost::SeekFileEnd(Handle handle) {
  const HandleTable::Native native = handles_.Find(handle);
  if (native == nullptr) return {0, Refuse(kInvalidHandle)};
  LARGE_INTEGER reached{};
  if (!SetFilePointerEx(native, LARGE_INTEGER{}, &reached, FILE_END)) {
    return {0, Refuse(DosErrorFromWindows(GetLastError()))};
  }
  // A DOS file ends below 4 GiB: a larger one has no size DOS could give.
  if (reached.QuadPart > 0xFFFFFFFFLL) return {0, Refuse(kGeneralFailure)};
  return {static_cast<std::uint32_t>(reached.QuadPart), 0};
}

// cmd's COPY empties the door file before it writes, as COMMAND.COM's does: the program
// reckons the room as on DOS, in clusters. The current drive's room is asked of the
// current directory itself, which may be a network path without a letter.
Outcome<DiskSpace> WindowsHost::GetDiskFreeSpace(std::uint8_t drive) {
  const std::array<char, 4> root{LetterOfDrive(drive), ':', '\\', '\0'};
  const char* const where = drive == GetCurrentDrive() + 1 ? nullptr : root.data();
  DWORD sectors_per_cluster = 0;
  DWORD bytes_per_sector = 0;
  DWORD free_clusters = 0;
  DWORD total_clusters = 0;
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceA(where, &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &total_clusters) ||
      !GetDiskFreeSpaceExA(where, &available, nullptr, nullptr)) {
    return {{}, Refuse(DosErrorFromWindows(GetLastError()))};
  }
  const std::uint64_t cluster_bytes = std::uint64_t{sectors_per_cluster} * bytes_per_sector;
  if (cluster_bytes == 0 || cluster_bytes > 0xFFFFFFFFULL) return {{}, Refuse(kGeneralFailure)};
  // What this user may still fill (quotas included), in whole clusters.
  const std::uint64_t clusters = available.QuadPart / cluster_bytes;
  return {{static_cast<std::uint32_t>(cluster_bytes),
           static_cast<std::uint32_t>(std::min<std::uint64_t>(clusters, 0xFFFFFFFFULL))},
          0};
}

Outcome<std::uint16_t> WindowsHost::GetDeviceInformation(Handle handle) {
  const HandleTable::Native native = handles_.Find(handle);
  if (native == nullptr) return {0, Refuse(kInvalidHandle)};
  if (GetFileType(native) == FILE_TYPE_CHAR) {
    DWORD console_mode = 0;
    return {GetConsoleMode(native, &console_mode) ? kConsoleDevice : kDeviceIsCharacterDevice, 0};
  }
  // A disk file, or a pipe, which DOS would have made a file: its word holds the drive.
  return {GetCurrentDrive(), 0};
}

Outcome<Handle> WindowsHost::OpenNative(std::string_view path, std::uint32_t access,
                                        std::uint32_t share, std::uint32_t disposition,
                                        std::uint32_t attributes) {
  if (handles_.Full()) return {0, Refuse(kTooManyOpenFiles)};
  const HANDLE native =
      CreateFileA(HostPath(path).c_str(), access, share, nullptr, disposition, attributes, nullptr);
  if (native == INVALID_HANDLE_VALUE) return {0, Refuse(DosErrorFromWindows(GetLastError()))};
  return {*handles_.Add(native), 0};
}

}  // namespace kvasdorn::dos::windows
