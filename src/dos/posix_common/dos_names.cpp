// Resolves DOS paths against the host's directories, component by component, ignoring
// ASCII case as DOS does.
#include "dos/posix_common/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "dos/dos_text.h"
#include "dos/posix_common/errno_mapping.h"

namespace kvasdorn::dos::posix {

namespace {

constexpr char kDriveSeparator = ':';
constexpr char kHostSeparator = '/';
constexpr std::string_view kRootDirectory = "/";
constexpr std::string_view kThisDirectory = ".";
constexpr std::string_view kParentDirectory = "..";
constexpr char kBlankExtensionDot = '.';

bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

std::string InUpperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// DOS paths carry no case: whoever wrote the name, in whatever case, asks for the same
// entry. The program's own resolved paths are lower case, so that is the exact spelling.
std::string AskedSpelling(std::string_view component) {
  std::string lower(component);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

std::vector<std::string_view> SplitComponents(std::string_view rest) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || IsDosSeparator(rest[i])) {
      components.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
}

// A blank extension is written with its dot; the name on the disk has none.
std::string_view WithoutBlankExtension(std::string_view component) {
  while (!component.empty() && component.back() == kBlankExtensionDot) component.remove_suffix(1);
  return component;
}

bool IsDotEntry(std::string_view name) {
  return name == kThisDirectory || name == kParentDirectory;
}

// An entry found: its host spelling and what lstat says of it.
struct Entry {
  std::string name;
  struct stat status {};
};

// The entry's status, or nothing, with the host's errno, for a name not there (ENOENT)
// or not to be looked at.
std::optional<struct stat> EntryStatus(const std::string& path, int& host_error) {
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0) return status;
  host_error = errno;
  return std::nullopt;
}

// A directory we may search but not list still lets us find the names DOS would ask
// for most often: as written, and as DOS stores them (one probe when they are the same).
// Upper case is also the first in byte order of all spellings that match ignoring case.
Outcome<std::optional<Entry>> FindWithoutListing(std::string_view directory,
                                                 std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return {};  // no host name holds one
  const std::string upper = InUpperCase(name);
  const bool one_spelling = upper == name;
  for (const std::string& spelling : {std::string(name), upper}) {
    int host_error = 0;
    if (std::optional<struct stat> status =
            EntryStatus(JoinHostPath(directory, spelling), host_error)) {
      return {Entry{spelling, *status}, 0};
    }
    if (host_error != ENOENT) {
      return {{}, DosErrorFromErrno(host_error, ErrnoContext::kDirectoryOnTheWay)};
    }
    if (one_spelling) break;
  }
  return {};
}

// The entry spelled exactly as asked wins; else the first in byte order that matches
// ignoring case. Either spelling the program's names usually have is found without
// reading the directory; only a miss or a refusal has it listed.
Outcome<std::optional<Entry>> FindEntry(std::string_view directory, std::string_view name) {
  if (Outcome<std::optional<Entry>> probed = FindWithoutListing(directory, name);
      !probed.Failed() && probed.value) {
    return probed;
  }
  const std::string host_directory(directory);
  DIR* listing = opendir(host_directory.c_str());
  if (listing == nullptr) {
    if (errno == EACCES) return FindWithoutListing(directory, name);
    return {{}, DosErrorFromErrno(errno, ErrnoContext::kDirectoryOnTheWay)};
  }
  std::optional<std::string> best;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view entry_name(entry->d_name);
    if (IsDotEntry(entry_name) || !SameIgnoringCase(entry_name, name)) continue;
    if (entry_name == name) {
      best = std::string(entry_name);
      break;
    }
    if (!best || entry_name < *best) best = std::string(entry_name);
  }
  closedir(listing);
  if (!best) return {};
  // An entry listed but not to be looked at is still there; its open will tell why not.
  int host_error = 0;
  const std::optional<struct stat> status = EntryStatus(JoinHostPath(directory, *best), host_error);
  Entry entry{std::move(*best), {}};
  if (status) entry.status = *status;
  return {std::move(entry), 0};
}

bool IsHostDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Only a symbolic link needs asking again, for what it leads to.
HostName Existing(std::string path, const struct stat& status) {
  HostName name{std::move(path), true, false, status};
  name.is_directory =
      S_ISLNK(status.st_mode) ? IsHostDirectory(name.path) : S_ISDIR(status.st_mode);
  return name;
}

HostName ExistingDirectory(std::string path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return Existing(std::move(path), status);
}

Outcome<std::string> EnterDirectory(const std::string& directory, std::string_view component) {
  if (IsDotEntry(component)) return {JoinHostPath(directory, component), 0};
  const std::string name = AskedSpelling(WithoutBlankExtension(component));
  if (name.empty()) return {{}, kPathNotFound};
  Outcome<std::optional<Entry>> found = FindEntry(directory, name);
  if (found.Failed()) return {{}, found.error};
  if (!found.value) return {{}, kPathNotFound};
  return {JoinHostPath(directory, found.value->name), 0};
}

Outcome<HostName> FindLast(const std::string& directory, std::string_view component) {
  if (IsDotEntry(component)) return {ExistingDirectory(JoinHostPath(directory, component)), 0};
  const std::string name = AskedSpelling(WithoutBlankExtension(component));
  if (name.empty()) return {{}, kPathNotFound};
  Outcome<std::optional<Entry>> found = FindEntry(directory, name);
  if (found.Failed()) return {{}, found.error};
  if (found.value) {
    return {Existing(JoinHostPath(directory, found.value->name), found.value->status), 0};
  }
  return {HostName{JoinHostPath(directory, InUpperCase(name)), false, false, {}}, 0};
}

}  // namespace

std::string JoinHostPath(std::string_view directory, std::string_view name) {
  if (directory.empty() || directory == kThisDirectory) return std::string(name);
  std::string path(directory);
  if (path.back() != kHostSeparator) path += kHostSeparator;
  path += name;
  return path;
}

std::string HostDirectoryOf(std::string_view host_path) {
  const std::size_t last = host_path.rfind(kHostSeparator);
  if (last == std::string_view::npos) return std::string(kThisDirectory);
  if (last == 0) return std::string(kRootDirectory);
  return std::string(host_path.substr(0, last));
}

Outcome<HostName> MapDosName(std::string_view dos_path, std::string_view working_directory) {
  if (dos_path.size() >= 2 && dos_path[1] == kDriveSeparator) {
    if (AsciiUpper(dos_path[0]) != 'C') return {{}, kPathNotFound};
    dos_path.remove_prefix(2);
  }
  std::string directory(working_directory.empty() ? kThisDirectory : working_directory);
  if (!dos_path.empty() && IsDosSeparator(dos_path.front())) {
    directory = kRootDirectory;
    dos_path.remove_prefix(1);
  }
  if (dos_path.empty()) return {ExistingDirectory(directory), 0};
  const std::vector<std::string_view> components = SplitComponents(dos_path);
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    if (components[i].empty()) return {{}, kPathNotFound};
    Outcome<std::string> entered = EnterDirectory(directory, components[i]);
    if (entered.Failed()) return {{}, entered.error};
    directory = std::move(entered.value);
  }
  return FindLast(directory, components.back());
}

}  // namespace kvasdorn::dos::posix
