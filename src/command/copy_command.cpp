// The COPY command: checks its words, finds both files by the program's own DOS name
// mapping, and hands the bytes to the atomic replace.
#include "command/copy_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <vector>

#include "command/copy_messages.h"
#include "command/file_replacement.h"
#include "dos/dos_text.h"
#include "dos/posix_common/dos_names.h"
#include "dos/posix_common/errno_mapping.h"
#include "dos/posix_common/regular_file.h"

namespace kvasdorn::command {

namespace {

using dos::posix::HostName;
using dos::posix::MapDosName;
using dos::posix::RegularFile;

constexpr char kSwitchMark = '/';
constexpr char kDosSeparator = '\\';
constexpr char kDriveSeparator = ':';
constexpr std::array<std::string_view, 5> kAcceptedSwitches = {"A", "B", "V", "Y", "-Y"};
// Wildcards and concatenation are outside this interpreter.
constexpr std::string_view kUnsupportedInNames = "*?+";

struct Failure {
  std::string line;
};

bool IsAcceptedSwitch(std::string_view word) {
  for (std::string_view accepted : kAcceptedSwitches) {
    if (dos::SameIgnoringCase(word.substr(1), accepted)) return true;
  }
  return false;
}

bool IsDosSeparator(char c) { return c == kDosSeparator || c == kSwitchMark; }

// The name part of a DOS path: what follows its last separator or its drive.
std::string_view LastComponent(std::string_view dos_path) {
  const std::size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
}

bool NamesADirectoryOnly(std::string_view dos_path) {
  return !dos_path.empty() && (IsDosSeparator(dos_path.back()) ||
                               (dos_path.size() == 2 && dos_path[1] == kDriveSeparator));
}

std::optional<Failure> CheckWords(std::span<const std::string> words,
                                  std::vector<std::string_view>& names) {
  for (const std::string& word : words) {
    if (!word.empty() && word.front() == kSwitchMark) {
      if (!IsAcceptedSwitch(word)) return Failure{std::string(kInvalidSwitch) + word};
    } else {
      names.push_back(word);
    }
  }
  if (names.empty()) return Failure{std::string(kRequiredParameterMissing)};
  if (names.size() > 2) return Failure{std::string(kTooManyParameters)};
  for (std::string_view name : names) {
    if (name.empty() || name.find_first_of(kUnsupportedInNames) != std::string_view::npos) {
      return Failure{std::string(kInvalidParameter)};
    }
  }
  return std::nullopt;
}

class OpenSource {
 public:
  explicit OpenSource(int descriptor) : descriptor_(descriptor) {}
  ~OpenSource() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  OpenSource(const OpenSource&) = delete;
  OpenSource& operator=(const OpenSource&) = delete;
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

std::optional<Failure> Open(std::string_view source, std::string_view working_directory,
                            RegularFile& file) {
  const dos::Outcome<HostName> name = MapDosName(source, working_directory);
  if (name.Failed()) return Failure{CopyFailureLine(name.error, source)};
  if (!name.value.exists) return Failure{CopyFailureLine(dos::kFileNotFound, source)};
  if (name.value.is_directory) return Failure{CopyFailureLine(dos::kAccessDenied, source)};
  const dos::Outcome<RegularFile> opened =
      dos::posix::OpenRegularFile(name.value.path, O_RDONLY, 0, dos::posix::ErrnoContext::File,
                                  dos::posix::SeenAs(true, name.value.status));
  if (opened.Failed()) return Failure{CopyFailureLine(opened.error, source)};
  file = opened.value;
  return std::nullopt;
}

// The file the copy writes: its host name, and its DOS name as the line wrote it, with
// the source's name added where the line named a directory or nothing.
struct Destination {
  dos::Outcome<HostName> host;
  std::string written;
};

// A destination that is a directory receives the file under the source's name.
Destination FindDestination(std::string_view source, std::optional<std::string_view> destination,
                            std::string_view working_directory) {
  const std::string source_name(LastComponent(source));
  if (!destination) return {MapDosName(source_name, working_directory), source_name};
  std::string written(*destination);
  if (NamesADirectoryOnly(written)) {
    written += source_name;
    return {MapDosName(written, working_directory), written};
  }
  dos::Outcome<HostName> named = MapDosName(written, working_directory);
  if (named.Failed() || !named.value.is_directory) return {std::move(named), written};
  written += kDosSeparator;
  written += source_name;
  return {MapDosName(written, working_directory), written};
}

bool SameFile(const RegularFile& source, const LinkTarget& destination) {
  return destination.exists && source.status.st_dev == destination.status.st_dev &&
         source.status.st_ino == destination.status.st_ino;
}

std::optional<Failure> Copy(std::span<const std::string_view> names,
                            std::string_view working_directory) {
  RegularFile opened;
  if (std::optional<Failure> failed = Open(names[0], working_directory, opened)) return failed;
  const OpenSource source(opened.descriptor);
  std::optional<std::string_view> destination;
  if (names.size() > 1) destination = names[1];
  const Destination target = FindDestination(names[0], destination, working_directory);
  const auto refused = [&](std::uint16_t dos_error) {
    return Failure{CopyFailureLine(dos_error, target.written)};
  };
  if (target.host.Failed()) return refused(target.host.error);
  if (target.host.value.is_directory) return refused(dos::kAccessDenied);
  // The destination is looked at once, by the name mapping, and followed from there.
  const LinkTarget followed = FollowLinks(target.host.value);
  // Only a regular file is a DOS file to replace: a device or FIFO is left alone.
  if (followed.exists && !S_ISREG(followed.status.st_mode)) return refused(dos::kAccessDenied);
  if (SameFile(opened, followed)) return Failure{std::string(kCopiedOntoItself)};
  const Replacement replaced = ReplaceFile(source.descriptor(), followed);
  if (!replaced.missing_target.empty()) {
    return Failure{std::string(kLinkTargetNotFound) + replaced.missing_target};
  }
  if (replaced.dos_error != 0) return refused(replaced.dos_error);
  return std::nullopt;
}

std::string Line(std::string_view text) { return std::string(text) + std::string(kLineEnd); }

}  // namespace

CommandResult CopyCommand(std::span<const std::string> words, std::string_view working_directory) {
  std::vector<std::string_view> names;
  std::optional<Failure> failed = CheckWords(words, names);
  if (!failed) failed = Copy(names, working_directory);
  if (failed) {
    return {Line(failed->line) + Line(kNoFileCopied), Line(failed->line), kCommandFailed};
  }
  return {Line(kOneFileCopied), {}, kCommandSucceeded};
}

}  // namespace kvasdorn::command
