// The POSIX host's process and console services: version, traps, memory, the tail and
// environment handed over, the terminal's width, and the BIOS services it never uses.
#include "dos/posix/posix_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/host.h"
#include "dos/parse_file_name.h"
#include "posix/posix_test_support.h"
#include "support/environment_text.h"

namespace kvasdorn::dos::posix {
namespace {

std::string AsText(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Puts `descriptor` in place of standard output while it lives.
class StandardOutputAs {
 public:
  explicit StandardOutputAs(int descriptor) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(descriptor, STDOUT_FILENO);
  }
  ~StandardOutputAs() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  StandardOutputAs(const StandardOutputAs&) = delete;
  StandardOutputAs& operator=(const StandardOutputAs&) = delete;

 private:
  int saved_ = -1;
};

constexpr const char* kServicesEnvironment[] = {"COMSPEC=/bin/kc", "A=1"};

class PosixHostServices : public ::testing::Test {
 protected:
  PosixHost host_{HostStart{{"\\ZELK\\"}, kServicesEnvironment, "."}};
};

TEST_F(PosixHostServices, ReportsDosFive) {
  const Version version = host_.GetVersion();
  EXPECT_EQ(version.major, 5);
  EXPECT_EQ(version.minor, 0);
}

TEST_F(PosixHostServices, InterruptVectorGivesBackWhatWasSet) {
  EXPECT_EQ(host_.GetInterruptVector(0), FarPointer{});
  host_.SetInterruptVector(0, FarPointer{0x1234, 0x5678});
  host_.SetInterruptVector(4, FarPointer{0x9ABC, 0xDEF0});
  EXPECT_EQ(host_.GetInterruptVector(0), (FarPointer{0x1234, 0x5678}));
  EXPECT_EQ(host_.GetInterruptVector(4), (FarPointer{0x9ABC, 0xDEF0}));
  EXPECT_EQ(host_.GetInterruptVector(5), FarPointer{});
}

TEST_F(PosixHostServices, ResizingTheProgramBlockSucceeds) {
  EXPECT_EQ(host_.ResizeProgramBlock(), 0);
}

TEST_F(PosixHostServices, MemoryBlocksHaveTheirSizeAndSegmentsOfTheirOwn) {
  const Outcome<MemoryBlock> console = host_.AllocateMemory(4);
  const Outcome<MemoryBlock> buffer = host_.AllocateMemory(64);
  ASSERT_FALSE(console.Failed());
  ASSERT_FALSE(buffer.Failed());
  EXPECT_EQ(console.value.bytes.size(), 64u);
  EXPECT_EQ(buffer.value.bytes.size(), 1024u);
  EXPECT_NE(console.value.segment, buffer.value.segment);
  EXPECT_NE(console.value.segment, 0);
  std::fill(buffer.value.bytes.begin(), buffer.value.bytes.end(), 0xAA);
  EXPECT_EQ(console.value.bytes[63], 0);  // blocks do not overlap
  EXPECT_EQ(host_.FreeMemory(buffer.value), 0);
  EXPECT_EQ(host_.FreeMemory(console.value), 0);
}

TEST_F(PosixHostServices, FreeingAnUnknownBlockFails) {
  const Outcome<MemoryBlock> block = host_.AllocateMemory(1);
  ASSERT_FALSE(block.Failed());
  ASSERT_EQ(host_.FreeMemory(block.value), 0);
  EXPECT_NE(host_.FreeMemory(block.value), 0);
}

TEST_F(PosixHostServices, StackRoomIsAmple) { EXPECT_GE(host_.StackRoom(), 4096u); }

TEST_F(PosixHostServices, CommandTailComesFromTheArguments) {
  EXPECT_EQ(AsText(host_.CommandTail()), " \\ZELK\\\r");
}

TEST_F(PosixHostServices, EnvironmentBlockComesFromTheEnvironment) {
  EXPECT_EQ(testing_support::WholeEnvironment(host_), std::string("COMSPEC=/bin/kc\0A=1\0\0", 21));
}

TEST_F(PosixHostServices, ParseFileNameIsDosOwnParse) {
  const std::string text = " COPY CHAIN.OUT\r";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  FileControlBlock from_host;
  FileControlBlock from_dos;
  EXPECT_EQ(host_.ParseFileName(bytes, from_host), ParseFileNameIntoFcb(bytes, from_dos));
  EXPECT_EQ(from_host, from_dos);
}

TEST_F(PosixHostServices, VideoIsATerminalInColourTextMode) {
  const int null_device = open("/dev/null", O_WRONLY);
  ASSERT_GE(null_device, 0);
  VideoMode mode;
  {
    const StandardOutputAs redirected(null_device);
    mode = host_.GetVideoMode();
  }
  close(null_device);
  EXPECT_EQ(mode.mode, 3);
  EXPECT_EQ(mode.columns, 80);  // no terminal to ask
  EXPECT_TRUE(mode.terminal);
}

TEST_F(PosixHostServices, ColumnsComeFromTheTerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 132;
  ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
  VideoMode mode;
  {
    const StandardOutputAs redirected(terminal);
    mode = host_.GetVideoMode();
  }
  close(terminal);
  close(master);
  EXPECT_EQ(mode.columns, 132);
  EXPECT_TRUE(mode.terminal);
}

TEST_F(PosixHostServices, NoScreenMemoryAndHarmlessBiosServices) {
  EXPECT_FALSE(host_.LocateScreenMemory().has_value());
  host_.SetCursor(CursorPosition{5, 6});
  host_.WriteCharacters('x', 0x07, 2000);
  host_.ScrollUp(1, 0x07);
  host_.CheckInputStatus();
  EXPECT_EQ(host_.GetCursor(), CursorPosition{});
}

// What the host hands a hosted program, checked from inside it; the exit status says
// which check failed.
void CheckStartedHost(Dos& host) {
  const std::string tail = AsText(host.CommandTail());
  const std::string environment = testing_support::WholeEnvironment(host);
  struct sigaction now {};
  sigaction(SIGPIPE, nullptr, &now);
  struct sigaction size_now {};
  sigaction(SIGXFSZ, nullptr, &size_now);
  if (tail != " \\ZELK\\ x y\r") _exit(1);
  if (environment.find(std::string("\0KV_MAKE_HOST=seen\0", 19)) == std::string::npos) _exit(2);
  if (!environment.ends_with(std::string("\0\0", 2))) _exit(3);
  if (now.sa_handler != SIG_IGN) _exit(4);
  if (size_now.sa_handler != SIG_IGN) _exit(5);
  _exit(0);
}

// The host changes the process's signals, so it runs in a child.
TEST(RunOnHost, TakesArgumentsAndEnvironmentAndIgnoresSigpipeAndSigxfsz) {
  const std::optional<int> result = testing::RunInChild(
      [] {
        setenv("KV_MAKE_HOST", "seen", 1);
        std::string name = "kvasdorn";
        std::string first = "\\ZELK\\";
        std::string second = "x y";
        std::array<char*, 4> argv{name.data(), first.data(), second.data(), nullptr};
        RunOnHost(3, argv.data(), CheckStartedHost);
        return 5;  // the hosted program came back instead of ending the process
      },
      false);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0);
}

}  // namespace
}  // namespace kvasdorn::dos::posix
