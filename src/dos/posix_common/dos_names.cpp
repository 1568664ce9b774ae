// Resolves DOS paths against the host's directories, component by component, ignoring
// ASCII case as DOS does.
#include "dos/posix_common/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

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

// A blank extension is written with its dot; the name on the disk has none.
std::string_view WithoutBlankExtension(std::string_view component) {
  while (!component.empty() && component.back() == kBlankExtensionDot) component.remove_suffix(1);
  return component;
}

bool IsDotEntry(std::string_view name) {
  return name == kThisDirectory || name == kParentDirectory;
}

// The host path as it is found, one component after the other, in one buffer: every
// lookup writes its spelling in place at the end instead of building a path of its own.
class HostPath {
 public:
  HostPath(std::string_view directory, std::size_t room) {
    text_.reserve(directory.size() + room + 1);
    // Paths below "." stay relative, as JoinHostPath makes them.
    if (directory != kThisDirectory) text_ = directory;
  }

  // Starts the next component: its spelling goes after the directory found so far.
  void BeginComponent() {
    if (!text_.empty() && text_.back() != kHostSeparator) text_ += kHostSeparator;
    component_start_ = text_.size();
  }
  void SetComponent(std::string_view spelling) {
    text_.resize(component_start_);
    text_ += spelling;
  }
  std::string_view Component() const { return std::string_view(text_).substr(component_start_); }
  // The directory the current component is looked up in.
  std::string Directory() const {
    if (component_start_ == 0) return std::string(kThisDirectory);
    return text_.substr(0, component_start_);
  }
  void UpperCaseComponent() {
    for (std::size_t i = component_start_; i < text_.size(); ++i) text_[i] = AsciiUpper(text_[i]);
  }
  void LowerCaseComponent() {
    for (std::size_t i = component_start_; i < text_.size(); ++i) text_[i] = AsciiLower(text_[i]);
  }
  const char* c_str() const { return text_.c_str(); }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
  std::size_t component_start_ = 0;
};

// DOS paths carry no case: whoever wrote the name, in whatever case, asks for the same
// entry. The program's own resolved paths are lower case, so that is the exact spelling.
void SetAskedSpelling(HostPath& path, std::string_view component) {
  path.SetComponent(component);
  path.LowerCaseComponent();
}

// The lookups' outcome for one component.
enum class Lookup { Found, Missing, Failed };

struct Found {
  Lookup lookup = Lookup::Missing;
  std::uint16_t error = 0;  // for Failed
  struct stat status {};    // for Found: what lstat said (file type 0 where it could not look)
};

// A directory we may search but not list still lets us find the names DOS would ask
// for most often: as written, and as DOS stores them (one probe when they are the same).
// Upper case is also the first in byte order of all spellings that match ignoring case.
// `path` ends in the asked spelling, and is left with the spelling found or the asked one.
Found FindWithoutListing(HostPath& path) {
  Found found;
  const std::string_view asked = path.Component();
  if (asked.find('\0') != std::string_view::npos) return found;  // no host name holds one
  const bool one_spelling =
      std::none_of(asked.begin(), asked.end(), [](char c) { return AsciiUpper(c) != c; });
  for (int probe = 0; probe < (one_spelling ? 1 : 2); ++probe) {
    if (probe == 1) path.UpperCaseComponent();
    if (lstat(path.c_str(), &found.status) == 0) {
      found.lookup = Lookup::Found;
      return found;
    }
    const int host_error = errno;
    if (host_error != ENOENT) {
      path.LowerCaseComponent();
      return {Lookup::Failed, DosErrorFromErrno(host_error, ErrnoContext::DirectoryOnTheWay), {}};
    }
  }
  path.LowerCaseComponent();
  return found;
}

// Of the entries that match ignoring case, the one spelled exactly as asked, else the first
// in byte order, read from the directory's listing: for a name the probes did not find.
// Leaves the spelling found, or the asked one, in `path`.
Found FindByListing(HostPath& path) {
  const std::string host_directory = path.Directory();
  DIR* listing = opendir(host_directory.c_str());
  if (listing == nullptr) {
    if (errno == EACCES) return FindWithoutListing(path);
    return {Lookup::Failed, DosErrorFromErrno(errno, ErrnoContext::DirectoryOnTheWay), {}};
  }
  const std::string name(path.Component());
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
  path.SetComponent(*best);
  // An entry listed but not to be looked at is still there; its open will tell why not.
  Found found{Lookup::Found, 0, {}};
  if (lstat(path.c_str(), &found.status) != 0) found.status = {};
  return found;
}

// The entry spelled exactly as asked wins; else the first in byte order that matches
// ignoring case. Either spelling the program's names usually have is found without
// reading the directory; only a miss or a refusal has it listed. Leaves the spelling
// found, or the asked one, in `path`.
Found FindEntry(HostPath& path) {
  if (Found probed = FindWithoutListing(path); probed.lookup == Lookup::Found) return probed;
  return FindByListing(path);
}

// Only a symbolic link needs asking again, for what it leads to.
HostName Existing(HostPath& path, const struct stat& status) {
  const bool is_directory =
      S_ISLNK(status.st_mode) ? IsHostDirectory(path.c_str()) : S_ISDIR(status.st_mode);
  return HostName{path.Take(), true, is_directory, status};
}

HostName ExistingDirectory(HostPath& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return Existing(path, status);
}

// Looks `component` up in the directory `path` holds so far and leaves its host spelling
// there. 0, or the DOS error of the lookup.
std::uint16_t EnterDirectory(HostPath& path, std::string_view component) {
  path.BeginComponent();
  if (IsDotEntry(component)) {
    path.SetComponent(component);
    return 0;
  }
  const std::string_view name = WithoutBlankExtension(component);
  if (name.empty()) return kPathNotFound;
  SetAskedSpelling(path, name);
  const Found found = FindEntry(path);
  if (found.lookup == Lookup::Failed) return found.error;
  return found.lookup == Lookup::Found ? 0 : kPathNotFound;
}

// Adds the directories in `directories` to `path` in the asked spelling, without asking
// the host; false where one of them keeps a rule of its own.
bool SpellAskedDirectories(HostPath& path, std::string_view directories) {
  while (!directories.empty()) {
    const std::size_t separator =
        std::find_if(directories.begin(), directories.end(), IsDosSeparator) - directories.begin();
    // Dot entries, blank names and empty components keep their own rules.
    const std::string_view name = WithoutBlankExtension(directories.substr(0, separator));
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    path.BeginComponent();
    SetAskedSpelling(path, name);
    directories.remove_prefix(std::min(separator + 1, directories.size()));
  }
  return true;
}

// A file that does not exist yet gets its name as DOS stores names.
HostName NewEntry(HostPath& path) {
  path.UpperCaseComponent();
  return HostName{path.Take(), false, false, {}};
}

// What a lookup of the last component found, as the name it gives.
Outcome<HostName> NameFound(HostPath& path, const Found& found) {
  if (found.lookup == Lookup::Failed) return {{}, found.error};
  if (found.lookup == Lookup::Found) return {Existing(path, found.status), 0};
  return {NewEntry(path), 0};
}

Outcome<HostName> FindLast(HostPath& path, std::string_view component) {
  path.BeginComponent();
  if (IsDotEntry(component)) {
    path.SetComponent(component);
    return {ExistingDirectory(path), 0};
  }
  const std::string_view name = WithoutBlankExtension(component);
  if (name.empty()) return {{}, kPathNotFound};
  SetAskedSpelling(path, name);
  const Found found = FindEntry(path);
  return NameFound(path, found);
}

// Directories spelled on the host as they are asked for, as a board's usually are, are
// found with the entry's own lookup of their whole path: where it finds the entry, or
// meets a file or a closed directory on the way, each component it passed exists in the
// asked spelling, the one the lookups component by component would choose. Only a miss
// has to ask whether the directories are there as asked. Nothing, and `path` as it was,
// where they are not.
std::optional<Outcome<HostName>> FindInAskedDirectories(HostPath& path,
                                                        std::string_view directories,
                                                        std::string_view last) {
  HostPath asked = path;
  if (!SpellAskedDirectories(asked, directories)) return std::nullopt;
  const std::string_view name = WithoutBlankExtension(last);
  if (IsDotEntry(last) || name.empty()) {
    if (!IsHostDirectory(asked.c_str())) return std::nullopt;
    path = std::move(asked);
    return FindLast(path, last);
  }
  asked.BeginComponent();
  SetAskedSpelling(asked, name);
  Found found = FindWithoutListing(asked);
  if (found.lookup == Lookup::Missing) {
    if (!IsHostDirectory(asked.Directory().c_str())) return std::nullopt;
    found = FindByListing(asked);
  }
  path = std::move(asked);
  return NameFound(path, found);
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
  std::string_view directory = working_directory.empty() ? kThisDirectory : working_directory;
  if (!dos_path.empty() && IsDosSeparator(dos_path.front())) {
    directory = kRootDirectory;
    dos_path.remove_prefix(1);
  }
  HostPath path(directory, dos_path.size());
  if (dos_path.empty()) {
    if (directory == kThisDirectory) path.SetComponent(kThisDirectory);
    return {ExistingDirectory(path), 0};
  }
  const std::size_t last_separator =
      std::find_if(dos_path.rbegin(), dos_path.rend(), IsDosSeparator).base() - dos_path.begin();
  if (last_separator > 0) {
    if (std::optional<Outcome<HostName>> found = FindInAskedDirectories(
            path, dos_path.substr(0, last_separator - 1), dos_path.substr(last_separator))) {
      return *std::move(found);
    }
  }
  for (;;) {
    const std::size_t separator =
        std::find_if(dos_path.begin(), dos_path.end(), IsDosSeparator) - dos_path.begin();
    if (separator == dos_path.size()) return FindLast(path, dos_path);
    const std::string_view component = dos_path.substr(0, separator);
    if (component.empty()) return {{}, kPathNotFound};
    if (std::uint16_t failed = EnterDirectory(path, component)) return {{}, failed};
    dos_path.remove_prefix(separator + 1);
  }
}

bool IsHostDirectory(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace kvasdorn::dos::posix
