// What the end-to-end tests of kvasdorn-command share: the binary run with /C in a fresh
// directory, what a copy and a refusal print, the looks at a file's entry, strace for the
// tests that watch or refuse a call, and the unprivileged user some of them run as.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace kvasdorn::e2e {

inline constexpr const char* kCommand = KVASDORN_COMMAND_BINARY;
inline constexpr uid_t kNobody = 65534;
// The group of a board shared by its node users.
inline constexpr gid_t kSharedGroup = 100;
inline constexpr std::size_t kKiB = 1024;

// What a refused COPY prints on standard output: the cause, then no file copied.
std::string Failure(const std::string& line);

// Every byte value, the end mark and line ends among them.
std::string AllBytes();

// The status of `path` itself, a link not followed.
struct stat EntryStatus(const std::string& path);

// The text of the link at `path`, or "(no link)".
std::string LinkText(const std::string& path);

void MakeLink(const std::string& text, const std::string& path);

// Dates the entry `path` itself `seconds` back.
void MakeOlder(const std::string& path, std::time_t seconds);

std::string AsDosPath(std::string host_path);

// CI must see the traced tests run: there (CI=true, or KVASDORN_REQUIRE_STRACE=1) a
// missing strace fails them instead of skipping them.
bool StraceRequired();

#define SKIP_WITHOUT_STRACE(reason)                                 \
  do {                                                              \
    if (::kvasdorn::e2e::StraceRequired()) FAIL() << "CI: " reason; \
    GTEST_SKIP() << reason;                                         \
  } while (false)

std::optional<std::string> FindStrace();

class KvasdornCommand : public ::testing::Test {
 protected:
  RunResult Command(std::vector<std::string> arguments) {
    RunOptions options = Options();
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    return RunBinary(options);
  }
  // `text` as the one argument after /C, as the program passes it.
  RunResult Line(const std::string& text) { return Command({"/C", text}); }

  RunOptions Options() {
    RunOptions options;
    options.argv = {kCommand};
    options.environment = {"PATH=/usr/bin:/bin"};
    options.working_directory = dir_.path();
    return options;
  }

  void ExpectCopied(const RunResult& result) {
    EXPECT_EQ(result.start_error, 0);
    EXPECT_EQ(result.standard_output, kCopied);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.exit_status, 0);
  }
  // The cause goes to standard error as well, for a log that keeps only that.
  void ExpectFailure(const RunResult& result, const std::string& line) {
    EXPECT_EQ(result.start_error, 0);
    EXPECT_EQ(result.standard_output, Failure(line));
    EXPECT_EQ(result.standard_error, line + "\n");
    EXPECT_EQ(result.exit_status, 1);
  }

  TempDir dir_;
};

// Refusals that need an unprivileged user.
class KvasdornCommandAsNobody : public KvasdornCommand {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  }
  RunResult LineAsNobody(const std::string& text) {
    RunOptions options = Options();
    options.argv.insert(options.argv.end(), {"/C", text});
    options.user = kNobody;
    options.group = kNobody;
    return RunBinary(options);
  }
};

}  // namespace kvasdorn::e2e
