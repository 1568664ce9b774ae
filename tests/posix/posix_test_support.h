// Helpers for the POSIX host's tests: the shared temporary directories and files, and
// running a check as an unprivileged user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/host_files.h"

namespace kvasdorn::dos::posix::testing {

using testing_support::FileExists;
using testing_support::MakeDirectory;
using testing_support::MountedTmpfs;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The user id that unprivileged checks run as.
inline constexpr uid_t kNobody = 65534;

// Runs `check` in a child process, as user and group `kNobody` when `as_nobody`, and
// returns what it returned (0 to 255); nothing when the child could not be set up.
std::optional<int> RunInChild(const std::function<int()>& check, bool as_nobody);

}  // namespace kvasdorn::dos::posix::testing
