/*
 * Builds expected output and file contents, and prepares or inspects directory entries for the
 * command tests. The helpers that look at or date an entry act on the entry itself, so a link is
 * not followed to its target. The two strace helpers work as a pair: one finds the tool, the other
 * decides whether its absence fails or skips a test.
 */
#include "e2e/command/command_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace kvasdorn::e2e {

std::string Failure(const std::string& line) { return line + "\n" + std::string(kNotCopied); }

// Gives 3 * 256 + 3 = 771 bytes. The first 0x1A stands at offset 26, so a copy that stopped at the
// end mark would come out far too short.
std::string AllBytes() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  }
  return bytes + "\r\n\x1A";
}

struct stat EntryStatus(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

std::string LinkText(const std::string& path) {
  char text[PATH_MAX];
  const ssize_t got = readlink(path.c_str(), text, sizeof text);
  // readlink writes no ending zero byte, so the length must come from its result.
  return got < 0 ? "(no link)" : std::string(text, static_cast<std::size_t>(got));
}

void MakeLink(const std::string& text, const std::string& path) {
  ASSERT_EQ(symlink(text.c_str(), path.c_str()), 0) << path;
}

void MakeOlder(const std::string& path, std::time_t seconds) {
  const std::time_t then = std::time(nullptr) - seconds;
  const timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string AsDosPath(std::string host_path) {
  std::replace(host_path.begin(), host_path.end(), '/', '\\');
  return host_path;
}

bool StraceRequired() {
  const char* ci = std::getenv("CI");
  const char* required = std::getenv("KVASDORN_REQUIRE_STRACE");
  return (ci != nullptr && std::string_view(ci) == "true") ||
         (required != nullptr && std::string_view(required) == "1");
}

std::optional<std::string> FindStrace() {
  for (const char* candidate : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace kvasdorn::e2e
