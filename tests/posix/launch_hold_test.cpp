// One launch per working directory on the POSIX host: a file the program created is held
// against every other launch until the program ends, while others may still read it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "dos/posix/posix_host.h"
#include "posix/posix_test_support.h"
#include "support/row_name.h"

namespace kvasdorn::dos::posix {
namespace {

using ::kvasdorn::testing_support::PrintTo;
using testing::ReadFile;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteFile;

constexpr std::uint8_t kReadDenyNone = 0x40;
constexpr const char* kFirstBoard = "first board's line\r\n\x1A";

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Two launches in one working directory: the first has written and closed CHAIN.OUT.
class LaunchHoldTest : public ::testing::Test {
 protected:
  LaunchHoldTest()
      : first_(std::make_unique<PosixHost>(HostStart{{}, {}, scratch_.path()})),
        second_(HostStart{{}, {}, scratch_.path()}) {}

  void FirstWritesChainOut(bool create_new) {
    const Outcome<Handle> created =
        create_new ? first_->CreateNewFile("C:CHAIN.OUT", 0) : first_->CreateFile("C:CHAIN.OUT", 0);
    ASSERT_FALSE(created.Failed()) << created.error;
    ASSERT_EQ(first_->WriteFile(created.value, Bytes(kFirstBoard)).value,
              std::string_view(kFirstBoard).size());
    ASSERT_EQ(first_->CloseFile(created.value), 0);
  }

  std::string ChainOut() const { return ReadFile(scratch_ / "CHAIN.OUT"); }

  TempDir scratch_;
  std::unique_ptr<PosixHost> first_;
  PosixHost second_;
};

TEST_F(LaunchHoldTest, SecondCreateIsSharingViolationAndEmptiesNothing) {
  for (const bool create_new : {true, false}) {
    SCOPED_TRACE(create_new ? "made by create-new" : "made by create");
    std::remove((scratch_ / "CHAIN.OUT").c_str());
    first_ = std::make_unique<PosixHost>(HostStart{{}, {}, scratch_.path()});
    FirstWritesChainOut(create_new);
    const Outcome<Handle> second = second_.CreateFile("C:CHAIN.OUT", 0);
    EXPECT_TRUE(second.Failed());
    EXPECT_EQ(second.error, kSharingViolation);
    EXPECT_EQ(second_.GetExtendedError(), kSharingViolation);
    EXPECT_EQ(ChainOut(), kFirstBoard) << "the refused create emptied it";
  }
}

TEST_F(LaunchHoldTest, OthersMayStillReadTheHeldFile) {
  FirstWritesChainOut(true);
  const Outcome<Handle> opened = second_.OpenFile("C:CHAIN.OUT", kReadDenyNone);
  ASSERT_FALSE(opened.Failed()) << opened.error;
  std::array<std::uint8_t, 64> block{};
  const Outcome<std::uint16_t> got = second_.ReadFile(opened.value, block);
  EXPECT_EQ(std::string(block.begin(), block.begin() + got.value), kFirstBoard);
  EXPECT_EQ(second_.CloseFile(opened.value), 0);
}

TEST_F(LaunchHoldTest, TheHoldingProgramMayCreateItAgain) {
  FirstWritesChainOut(true);
  FirstWritesChainOut(false);
  EXPECT_EQ(ChainOut(), kFirstBoard);
}

TEST_F(LaunchHoldTest, OtherFilesOfTheDirectoryAreFree) {
  FirstWritesChainOut(true);
  const Outcome<Handle> other = second_.CreateFile("C:OTHER.OUT", 0);
  ASSERT_FALSE(other.Failed()) << other.error;
  EXPECT_EQ(second_.CloseFile(other.value), 0);
}

TEST_F(LaunchHoldTest, HoldEndsWithTheHoldingProgram) {
  FirstWritesChainOut(true);
  first_.reset();
  const Outcome<Handle> second = second_.CreateFile("C:CHAIN.OUT", 0);
  ASSERT_FALSE(second.Failed()) << second.error;
  EXPECT_EQ(ChainOut(), "") << "the create empties it once the hold is gone";
  EXPECT_EQ(second_.CloseFile(second.value), 0);
}

// The hold is against other processes, not just other hosts in this one.
TEST_F(LaunchHoldTest, AnotherProcessIsRefusedToo) {
  FirstWritesChainOut(true);
  const std::string directory = scratch_.path();
  const std::optional<int> refused = RunInChild(
      [&directory] {
        PosixHost other(HostStart{{}, {}, directory});
        const Outcome<Handle> created = other.CreateFile("C:CHAIN.OUT", 0);
        return created.Failed() ? created.error : 0;
      },
      false);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, kSharingViolation);
  EXPECT_EQ(ChainOut(), kFirstBoard);
}

// A program the launch starts (the interpreter, or a door it leaves running) must not
// carry the hold away with it: every later launch would be refused long after this one
// ended.
TEST_F(LaunchHoldTest, ProgramsItStartsDoNotCarryTheHold) {
  FirstWritesChainOut(true);
  std::array<int, 2> exec_seen{};
  ASSERT_EQ(pipe2(exec_seen.data(), O_CLOEXEC), 0);
  const pid_t started = fork();
  ASSERT_GE(started, 0);
  if (started == 0) {
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(exec_seen[1]);
  // The pipe ends once the exec has closed what it does not pass on.
  char byte = 0;
  while (read(exec_seen[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(exec_seen[0]);
  const bool still_running = waitpid(started, nullptr, WNOHANG) == 0;
  first_.reset();
  const Outcome<Handle> second = second_.CreateFile("C:CHAIN.OUT", 0);
  kill(started, SIGKILL);
  waitpid(started, nullptr, 0);
  ASSERT_TRUE(still_running) << "/bin/sleep did not start";
  ASSERT_FALSE(second.Failed()) << second.error;
  EXPECT_EQ(second_.CloseFile(second.value), 0);
}

// --- A file system that keeps no locks ---

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;  // no filter written for this machine
#endif

// From here on, in this process, the kernel answers every lock request (the record
// locks of fcntl, open file description ones included, and flock) with `refusal`, as a
// file system without locks does; every other call goes through. False where the kernel
// will not take the filter.
bool RefuseEveryLock(int refusal) {
  constexpr std::uint32_t kArch = offsetof(seccomp_data, arch);
  constexpr std::uint32_t kCall = offsetof(seccomp_data, nr);
  constexpr std::uint32_t kCommand = offsetof(seccomp_data, args[1]);  // its low half
  const std::uint32_t refused = SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(refusal) & 0xFFFF);
  const std::array<sock_filter, 14> program = {{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArch),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kCall),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 8, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fcntl, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kCommand),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLK, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLKW, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLKW, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, refused),
  }};
  sock_fprog filter{static_cast<unsigned short>(program.size()),
                    const_cast<sock_filter*>(program.data())};
  if (kAuditArch == 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// How far a launch got in a process whose locks are all refused.
enum class NoLockStep : int {
  BothLaunchesWent = 0,
  NoFilter,          // the kernel would not take the filter
  FilterNotInForce,  // a lock request still went through
  FirstCreateRefused,
  FirstWriteCut,
  SecondCreateRefused,
};

struct NoLockCase {
  const char* name;
  int refusal;
};

class WithoutLocksTest : public ::testing::TestWithParam<NoLockCase> {};

// Without locks the one-launch rule cannot be kept: each run goes on without the hold,
// as it would on a host that has none, rather than ending every run with a fatal report.
TEST_P(WithoutLocksTest, EachLaunchGoesOnWithoutTheHold) {
  const NoLockCase& row = GetParam();
  TempDir scratch;
  const std::string directory = scratch.path();
  const std::optional<int> step = RunInChild(
      [&directory, &row] {
        if (!RefuseEveryLock(row.refusal)) return static_cast<int>(NoLockStep::NoFilter);
        struct flock probe {};
        probe.l_type = F_RDLCK;
        const int probed = fcntl(STDIN_FILENO, F_OFD_SETLK, &probe);
        if (probed == 0 || errno != row.refusal) {
          return static_cast<int>(NoLockStep::FilterNotInForce);
        }
        PosixHost first(HostStart{{}, {}, directory});
        const Outcome<Handle> created = first.CreateNewFile("C:CHAIN.OUT", 0);
        if (created.Failed()) return static_cast<int>(NoLockStep::FirstCreateRefused);
        const std::string_view line = kFirstBoard;
        if (first.WriteFile(created.value, Bytes(line)).value != line.size()) {
          return static_cast<int>(NoLockStep::FirstWriteCut);
        }
        first.CloseFile(created.value);
        PosixHost second(HostStart{{}, {}, directory});
        const Outcome<Handle> again = second.CreateFile("C:CHAIN.OUT", 0);
        if (again.Failed()) return static_cast<int>(NoLockStep::SecondCreateRefused);
        second.CloseFile(again.value);
        return static_cast<int>(NoLockStep::BothLaunchesWent);
      },
      false);
  ASSERT_TRUE(step.has_value());
  if (*step == static_cast<int>(NoLockStep::NoFilter)) {
    GTEST_SKIP() << "this kernel takes no system-call filter";
  }
  EXPECT_EQ(*step, static_cast<int>(NoLockStep::BothLaunchesWent))
      << "2: a lock went through, 3: the first create refused, 4: its write cut, 5: the "
         "second create refused";
  EXPECT_EQ(ReadFile(scratch / "CHAIN.OUT"), "") << "held after all: the second create kept it";
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, WithoutLocksTest,
    ::testing::Values(NoLockCase{"FileSystemKeepsNoLocks", ENOLCK},
                      // A kernel older than open file description locks knows no such request.
                      NoLockCase{"KernelKnowsNoSuchLock", EINVAL}),
    ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::dos::posix
