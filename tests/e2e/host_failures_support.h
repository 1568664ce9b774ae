// What the tests of real host failures share beyond the board of e2e_support.h: door
// files built to a size, the bytes the program leaves behind, and a user without
// privileges to run the binaries as.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/door_text.h"

namespace kvasdorn::e2e::host_failures {

using testing_support::AsChainOut;
using testing_support::AsDosText;
// The fatal report exactly as standard error receives it.
inline std::string Report(std::string_view message, std::string_view offset) {
  return testing_support::FatalReport(message, offset);
}

// Door files shorter than this stop before anything is installed.
inline constexpr int kShortestFullDoorFile = 31;
inline constexpr int kSpeedLineIndex = 19;  // line 20
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// `count` lines "Line00001" and on, filled up with letters to `width` (no blanks, so
// that no tab packing changes them); line 20 an unknown speed, the last `last_line`.
std::vector<std::string> DoorLines(int count, std::size_t width = 0,
                                   std::string last_line = "2400");
// The lines with line 20 as the pass writes it for an unknown speed.
std::vector<std::string> Corrected(std::vector<std::string> lines);

// A user and group to run the binaries as, with no privilege over files: the test's
// own when it is not root; nobody/nogroup when it is root. Empty, with the reason, when
// the system has no user 65534.
struct Unprivileged {
  std::optional<uid_t> user;
  std::optional<gid_t> group;
};
std::optional<Unprivileged> FindUnprivileged(std::string& why_not);

// The board, with the node's directory handed over to the unprivileged user; skipped
// when there is none to be had.
class UnprivilegedBoardTest : public BoardTest {
 protected:
  void SetUp() override {
    std::string why_not;
    std::optional<Unprivileged> found = FindUnprivileged(why_not);
    if (!found) GTEST_SKIP() << why_not;
    identity_ = *found;
    HandOver(Node());
  }

  // Makes `path` the unprivileged user's own, as a node's files would be.
  void HandOver(const std::string& path) {
    if (!identity_.user) return;
    ASSERT_EQ(chown(path.c_str(), *identity_.user, *identity_.group), 0) << path;
  }

  Unprivileged identity_;
};

}  // namespace kvasdorn::e2e::host_failures
