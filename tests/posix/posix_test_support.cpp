// Running a check in a child process, as an unprivileged user where asked.
#include "posix/posix_test_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kvasdorn::dos::posix::testing {

namespace {

constexpr int kChildSetupFailed = 255;

}  // namespace

std::optional<int> RunInChild(const std::function<int()>& check, bool as_nobody) {
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (as_nobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(kChildSetupFailed);
    }
    _exit(check() & 0xFF);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kChildSetupFailed) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace kvasdorn::dos::posix::testing
