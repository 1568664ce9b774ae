// Starting the interpreter on the POSIX host: the DOS error of each failed start, and a
// real child with its exact arguments, environment, signals and exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/posix/posix_host.h"
#include "posix/posix_test_support.h"

namespace kvasdorn::dos::posix {
namespace {

using testing::FileExists;
using testing::MakeDirectory;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr std::uint64_t kSigpipeBit = std::uint64_t{1} << (SIGPIPE - 1);
constexpr std::uint64_t kSigxfszBit = std::uint64_t{1} << (SIGXFSZ - 1);

std::vector<std::uint8_t> Tail(const std::string& text) {
  const std::string tail = static_cast<char>(text.size() + 3) + std::string("/C ") + text + '\r';
  return {tail.begin(), tail.end()};
}

// The SigIgn mask of /proc/<pid>/status, as written there (hexadecimal).
std::optional<std::uint64_t> IgnoredSignalsFrom(const std::string& status) {
  const std::size_t at = status.find("SigIgn:");
  if (at == std::string::npos) return std::nullopt;
  return std::stoull(status.substr(at + 7), nullptr, 16);
}

constexpr const char* kProbeEnvironment[] = {"KV_PROBE=probe value", "PATH=/usr/bin:/bin"};

class PosixExec : public ::testing::Test {
 protected:
  PosixExec() : host_(HostStart{{}, kProbeEnvironment, "."}) {
    // The program ignores SIGPIPE and SIGXFSZ; the child must get the defaults back.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_sigpipe_);
    sigaction(SIGXFSZ, &ignore, &saved_sigxfsz_);
  }
  ~PosixExec() override {
    sigaction(SIGPIPE, &saved_sigpipe_, nullptr);
    sigaction(SIGXFSZ, &saved_sigxfsz_, nullptr);
  }

  std::uint16_t Start(const std::string& path, const std::string& text) {
    const std::vector<std::uint8_t> tail = Tail(text);
    return host_.Execute(path, ExecParameterBlock{0, tail, nullptr, nullptr});
  }

  // A script that records its arguments one per line, its environment variable, and
  // its ignored signals, then ends with `exit_code`.
  std::string MakeProbe(int exit_code) {
    const std::string probe = scratch_ / "probe.sh";
    WriteFile(probe,
              "#!/bin/sh\n"
              "for a in \"$0\" \"$@\"; do printf '<%s>\\n' \"$a\"; done > \"$0.args\"\n"
              "printf '%s' \"$KV_PROBE\" > \"$0.env\"\n"
              "cat /proc/$$/status > \"$0.status\" 2>/dev/null\n"
              "exit " +
                  std::to_string(exit_code) + "\n");
    chmod(probe.c_str(), 0755);
    return probe;
  }

  TempDir scratch_;
  PosixHost host_;
  struct sigaction saved_sigpipe_ {};
  struct sigaction saved_sigxfsz_ {};
};

TEST_F(PosixExec, EmptyPathIsFileNotFound) {
  EXPECT_EQ(Start("", "COPY A B"), kFileNotFound);
  EXPECT_EQ(host_.GetExtendedError(), kFileNotFound);
}

TEST_F(PosixExec, MissingFileIsFileNotFound) {
  EXPECT_EQ(Start(scratch_ / "none", "COPY A B"), kFileNotFound);
}

TEST_F(PosixExec, MissingDirectoryIsPathNotFound) {
  EXPECT_EQ(Start(scratch_ / "nodir/kc", "COPY A B"), kPathNotFound);
}

TEST_F(PosixExec, FileOnTheWayIsPathNotFound) {
  WriteFile(scratch_ / "plain", "x");
  EXPECT_EQ(Start(scratch_ / "plain/kc", "COPY A B"), kPathNotFound);
}

TEST_F(PosixExec, FileWithoutExecutePermissionIsAccessDenied) {
  WriteFile(scratch_ / "kc", "#!/bin/sh\nexit 0\n");
  chmod((scratch_ / "kc").c_str(), 0644);
  EXPECT_EQ(Start(scratch_ / "kc", "COPY A B"), kAccessDenied);
}

TEST_F(PosixExec, DirectoryIsAccessDenied) {
  MakeDirectory(scratch_ / "kc");
  EXPECT_EQ(Start(scratch_ / "kc", "COPY A B"), kAccessDenied);
}

TEST_F(PosixExec, ExecutableThatIsNoProgramIsBadFormat) {
  WriteFile(scratch_ / "kc", std::string("\x01\x02garbage, neither ELF nor script\n"));
  chmod((scratch_ / "kc").c_str(), 0755);
  EXPECT_EQ(Start(scratch_ / "kc", "COPY A B"), kBadFormat);
  EXPECT_EQ(host_.GetExtendedError(), kBadFormat);
}

TEST_F(PosixExec, ChildGetsExactArgumentsAndEnvironment) {
  const std::string probe = MakeProbe(0);
  const std::string text = "COPY  CHAIN.OUT \\ZELK\\\"CHAIN.TXT\" \xFF ";
  ASSERT_EQ(Start(probe, text), 0);
  EXPECT_EQ(ReadFile(probe + ".args"), "<" + probe + ">\n</C>\n<" + text + ">\n");
  EXPECT_EQ(ReadFile(probe + ".env"), "probe value");
}

TEST_F(PosixExec, EmptyTailGivesSlashCAlone) {
  const std::string probe = MakeProbe(0);
  const std::vector<std::uint8_t> empty_tail{0x00, 0x0D};
  ASSERT_EQ(host_.Execute(probe, ExecParameterBlock{0, empty_tail, nullptr, nullptr}), 0);
  EXPECT_EQ(ReadFile(probe + ".args"), "<" + probe + ">\n</C>\n");
}

TEST_F(PosixExec, ExitStatusIsKeptForTheReturnCodeOnce) {
  ASSERT_EQ(Start(MakeProbe(7), "COPY A B"), 0);
  EXPECT_EQ(host_.GetChildReturnCode(), 7);
  EXPECT_EQ(host_.GetChildReturnCode(), 0);
}

TEST_F(PosixExec, ChildGetsDefaultSigpipeAndSigxfsz) {
  const std::string probe = MakeProbe(0);
  ASSERT_EQ(Start(probe, "COPY A B"), 0);
  if (!FileExists(probe + ".status")) GTEST_SKIP() << "no /proc to read the child's signals";
  const std::optional<std::uint64_t> ignored = IgnoredSignalsFrom(ReadFile(probe + ".status"));
  ASSERT_TRUE(ignored.has_value());
  EXPECT_EQ(*ignored & kSigpipeBit, 0u);
  EXPECT_EQ(*ignored & kSigxfszBit, 0u);
}

// The parent's own signals stay ignored, or the check above would prove nothing.
TEST_F(PosixExec, ParentKeepsIgnoringSigpipeAndSigxfsz) {
  ASSERT_EQ(Start(MakeProbe(0), "COPY A B"), 0);
  struct sigaction pipe_now {};
  struct sigaction size_now {};
  sigaction(SIGPIPE, nullptr, &pipe_now);
  sigaction(SIGXFSZ, nullptr, &size_now);
  EXPECT_EQ(pipe_now.sa_handler, SIG_IGN);
  EXPECT_EQ(size_now.sa_handler, SIG_IGN);
}

TEST_F(PosixExec, RelativePathStartsFromTheWorkingDirectory) {
  const std::string probe = MakeProbe(3);
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
  const std::uint16_t started = Start("probe.sh", "COPY A B");
  const std::uint16_t missing = Start("kc-none", "COPY A B");
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(host_.GetChildReturnCode(), 3);
  EXPECT_EQ(missing, kFileNotFound);
}

// "sh" lies in a PATH directory, but a name without a directory is the working
// directory's.
TEST_F(PosixExec, NoSearchOfPath) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
  const std::uint16_t started = Start("sh", "COPY A B");
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(started, kFileNotFound);
}

}  // namespace
}  // namespace kvasdorn::dos::posix
