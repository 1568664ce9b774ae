// Following the destination's symbolic links by hand, so that the replace knows the
// final target's directory, where its temporary file must go for the rename to work.
#include "command/link_target.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "dos/posix_common/dos_names.h"

namespace kvasdorn::command {

namespace {

// Linux's own limit on the links of one path.
constexpr int kMostLinks = 40;

// The text of the link at `path`; empty with errno set when it cannot be read.
std::string ReadLink(const std::string& path) {
  std::vector<char> text(PATH_MAX);
  for (;;) {
    const ssize_t got = readlink(path.c_str(), text.data(), text.size());
    if (got < 0) return {};
    if (static_cast<std::size_t>(got) < text.size()) return std::string(text.data(), got);
    text.resize(text.size() * 2);
  }
}

std::string Resolved(const std::string& link, const std::string& text) {
  if (text.front() == '/') return text;
  return dos::posix::JoinHostPath(dos::posix::HostDirectoryOf(link), text);
}

}  // namespace

LinkTarget FollowLinks(const dos::posix::HostName& destination) {
  LinkTarget target;
  target.path = destination.path;
  bool status_known = destination.exists && (destination.status.st_mode & S_IFMT) != 0;
  if (status_known) target.status = destination.status;
  for (int links = 0; links <= kMostLinks; ++links) {
    if (!status_known && lstat(target.path.c_str(), &target.status) != 0) {
      if (errno != ENOENT) target.host_error = errno;
      return target;
    }
    status_known = false;
    if (!S_ISLNK(target.status.st_mode)) {
      target.exists = true;
      return target;
    }
    const std::string text = ReadLink(target.path);
    if (text.empty()) {
      target.host_error = errno == 0 ? ENOENT : errno;
      return target;
    }
    target.path = Resolved(target.path, text);
    target.through_link = true;
  }
  target.host_error = ELOOP;
  return target;
}

}  // namespace kvasdorn::command
