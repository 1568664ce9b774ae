#include "dos/posix_common/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "posix/posix_test_support.h"

namespace kvasdorn::dos::posix {
namespace {

using testing::TempDir;
using testing::WriteFile;

bool Blocks(int descriptor) { return (fcntl(descriptor, F_GETFL) & O_NONBLOCK) == 0; }

class CallAgainAfter : public ::testing::Test {
 protected:
  CallAgainAfter() {
    WriteFile(scratch_ / "CHAIN.TXT", "1\r\n");
    file_ = OpenRegularFile(scratch_ / "CHAIN.TXT", O_RDONLY, 0, ErrnoContext::File).value;
  }
  ~CallAgainAfter() override { close(file_.descriptor); }

  TempDir scratch_;
  RegularFile file_;
};

// The open does not wait on what the name leads to, and the file keeps that until a
// file system shows that it heeds it.
TEST_F(CallAgainAfter, AgainOnARegularFileMakesItBlock) {
  ASSERT_FALSE(Blocks(file_.descriptor));
  EXPECT_TRUE(CallAgain(file_.descriptor, EAGAIN));
  EXPECT_TRUE(Blocks(file_.descriptor));
}

TEST_F(CallAgainAfter, InterruptionIsCalledAgainAndOtherErrorsAreKept) {
  EXPECT_TRUE(CallAgain(file_.descriptor, EINTR));
  errno = EIO;
  EXPECT_FALSE(CallAgain(file_.descriptor, errno));
  EXPECT_EQ(errno, EIO);
  EXPECT_FALSE(Blocks(file_.descriptor));
}

// Standard input may be a pipe that its owner keeps from blocking: its EAGAIN is its
// answer, and the flag is not ours to take away.
TEST(CallAgain, PipeThatDoesNotBlockKeepsItsFlagAndItsError) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
  errno = EAGAIN;
  EXPECT_FALSE(CallAgain(ends[0], errno));
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_FALSE(Blocks(ends[0]));
  close(ends[0]);
  close(ends[1]);
}

// The looks it takes may fail themselves; the caller still reports its own error.
TEST(CallAgain, ClosedDescriptorKeepsTheCallersError) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  close(ends[1]);
  errno = EAGAIN;
  EXPECT_FALSE(CallAgain(ends[0], errno));
  EXPECT_EQ(errno, EAGAIN);
}

}  // namespace
}  // namespace kvasdorn::dos::posix
