// The shared set-up of the host failure tests.
#include "e2e/host_failures_support.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kvasdorn::e2e::host_failures {

namespace {

constexpr std::string_view kUnknownSpeed = "19200";
constexpr std::string_view kReplacementSpeed = "9600";
constexpr std::string_view kFillLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr int kUsageStatus = 1;  // kvasdorn-command without arguments

}  // namespace

std::vector<std::string> DoorLines(int count, std::size_t width, std::string last_line) {
  std::vector<std::string> lines;
  for (int number = 1; number <= count; ++number) {
    std::string digits = std::to_string(number);
    std::string line =
        "Line" + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits;
    for (std::size_t i = 0; line.size() < width; ++i) {
      line += kFillLetters[i % kFillLetters.size()];
    }
    lines.push_back(std::move(line));
  }
  if (count > kSpeedLineIndex) lines[kSpeedLineIndex] = kUnknownSpeed;
  if (count > kSpeedLineIndex + 1) lines.back() = std::move(last_line);
  return lines;
}

std::vector<std::string> Corrected(std::vector<std::string> lines) {
  if (lines.size() > kSpeedLineIndex) lines[kSpeedLineIndex] = kReplacementSpeed;
  return lines;
}

std::optional<Unprivileged> FindUnprivileged(std::string& why_not) {
  if (geteuid() != 0) return Unprivileged{};
  if (getpwuid(kNobody) == nullptr) {
    why_not = "this system has no user 65534 to run the binaries as";
    return std::nullopt;
  }
  RunOptions probe;
  probe.argv = {KVASDORN_COMMAND_BINARY};
  probe.working_directory = "/";
  probe.user = kNobody;
  probe.group = kNoGroup;
  const RunResult result = RunBinary(probe);
  EXPECT_EQ(result.start_error, 0)
      << "user 65534 cannot start the binaries: " << std::strerror(result.start_error);
  EXPECT_EQ(result.exit_status, kUsageStatus) << "kvasdorn-command as user 65534";
  return Unprivileged{kNobody, kNoGroup};
}

}  // namespace kvasdorn::e2e::host_failures
