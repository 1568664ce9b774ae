// The stand-in command interpreter: its reading of the tail and its COPY.
#include "sim/sim_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/row_name.h"

namespace kvasdorn::sim {
namespace {

using ::kvasdorn::testing_support::PrintTo;

constexpr std::string_view kInterpreter = "C:\\COMMAND.COM";

std::vector<std::uint8_t> Tail(std::string_view text) {
  std::string tail(1, static_cast<char>(text.size()));
  tail += text;
  tail += '\r';
  return {tail.begin(), tail.end()};
}

struct TailCase {
  const char* name;
  std::vector<std::uint8_t> tail;
  std::optional<std::string> command;
};

class CommandOfTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandOfTailTest, TakesTheTextAfterTheRunSwitch) {
  EXPECT_EQ(CommandOfTail(GetParam().tail), GetParam().command);
}

std::vector<std::uint8_t> WrongCount() {
  std::vector<std::uint8_t> tail = Tail("/C COPY A B");
  tail[0] = 5;
  return tail;
}

std::vector<std::uint8_t> WithoutCr() {
  std::vector<std::uint8_t> tail = Tail("/C COPY A B");
  tail.back() = ' ';
  return tail;
}

INSTANTIATE_TEST_SUITE_P(
    Tails, CommandOfTailTest,
    ::testing::Values(TailCase{"CopyCommand", Tail("/C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT"),
                               "COPY CHAIN.OUT \\ZELK\\CHAIN.TXT"},
                      TailCase{"LowerCaseSwitch", Tail("/c dir"), "dir"},
                      TailCase{"EmptyCommand", Tail("/C "), ""},
                      TailCase{"NoSwitch", Tail("COPY A B"), std::nullopt},
                      TailCase{"EmptyTail", Tail(""), std::nullopt},
                      TailCase{"CountByteDoesNotMatch", WrongCount(), std::nullopt},
                      TailCase{"NoCarriageReturn", WithoutCr(), std::nullopt}),
    ::kvasdorn::testing_support::RowName());

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.InstallProgram(std::string(kInterpreter), CommandInterpreter());
    pc.Disk().AddFile("C:\\ZELK\\CHAIN.TXT", "old door file\r\n");
    pc.Disk().AddFile("C:\\CHAIN.OUT", "new door file\r\x1A");
  }
  // Runs the interpreter as EXEC would and returns its exit code.
  std::uint16_t Run(std::string_view command_text) {
    const std::vector<std::uint8_t> tail = Tail(command_text);
    dos::ExecParameterBlock block;
    block.command_tail = tail;
    EXPECT_EQ(pc.Execute(kInterpreter, block), 0);
    return pc.GetChildReturnCode();
  }
  SimulatedPc pc;
};

TEST_F(InterpreterTest, CopyReplacesTheTargetByteForByte) {
  EXPECT_EQ(Run("/C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT"), kInterpreterDone);
  EXPECT_EQ(pc.Disk().File("C:\\ZELK\\CHAIN.TXT"), "new door file\r\x1A");
  EXPECT_EQ(pc.Disk().File("C:\\CHAIN.OUT"), "new door file\r\x1A");
  EXPECT_EQ(pc.Disk().OpenHandles(), 0u);
}

TEST_F(InterpreterTest, CopyReadsNamesRelativeToTheCurrentDirectory) {
  pc.Disk().SetCurrentDirectory('C', "\\ZELK");
  pc.Disk().AddFile("C:\\ZELK\\CHAIN.OUT", "from zelk");
  EXPECT_EQ(Run("/c copy chain.out c:\\copy.txt"), kInterpreterDone);
  EXPECT_EQ(pc.Disk().File("C:\\COPY.TXT"), "from zelk");
}

TEST_F(InterpreterTest, CopyOntoAFileKeptFromWritersFails) {
  ASSERT_FALSE(pc.Disk().Open("C:\\ZELK\\CHAIN.TXT", kReadAccess | kDenyWrite).Failed());
  EXPECT_EQ(Run("/C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT"), kInterpreterFailed);
  EXPECT_EQ(pc.Disk().File("C:\\ZELK\\CHAIN.TXT"), "old door file\r\n");
}

TEST_F(InterpreterTest, CopyOfAMissingSourceFailsAndCreatesNothing) {
  EXPECT_EQ(Run("/C COPY NOSUCH.OUT C:\\TARGET.TXT"), kInterpreterFailed);
  EXPECT_FALSE(pc.Disk().File("C:\\TARGET.TXT").has_value());
}

TEST_F(InterpreterTest, CopyThatFillsTheDiskFails) {
  pc.Disk().SetBytesLeft('C', 3);
  EXPECT_EQ(Run("/C COPY CHAIN.OUT C:\\TARGET.TXT"), kInterpreterFailed);
}

TEST_F(InterpreterTest, OtherCommandsAndTailsFail) {
  EXPECT_EQ(Run("/C DEL CHAIN.OUT"), kInterpreterFailed);
  EXPECT_EQ(Run("/C COPY CHAIN.OUT"), kInterpreterFailed);
  EXPECT_EQ(Run("COPY CHAIN.OUT X"), kInterpreterFailed);
  EXPECT_EQ(pc.Disk().File("C:\\CHAIN.OUT"), "new door file\r\x1A");
}

}  // namespace
}  // namespace kvasdorn::sim
