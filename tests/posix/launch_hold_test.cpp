// One launch per working directory on the POSIX host: a file the program created is held
// against every other launch until the program ends, while others may still read it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "dos/posix/posix_host.h"
#include "posix/posix_test_support.h"

namespace kvasdorn::dos::posix {
namespace {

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

}  // namespace
}  // namespace kvasdorn::dos::posix
