// The interpreter call: tail, control blocks, the COMSPEC search and the start result.
#include "process/run_command.h"

#include <gtest/gtest.h>

#include "process/termination.h"
#include "process/trap_handlers.h"
#include "sim/simulated_pc.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using dos::kDivideErrorVector;
using dos::kOverflowVector;
using sim::Service;

// Runs RunCommand inside a simulated program and checks both sides of the EXEC: the path, command
// tail and file control blocks the child gets, and the result the caller gets, 0 for a start and a
// DOS error otherwise. The interpreter is a lambda installed under a path, and the environment's
// COMSPEC entry must lead to that path for it to run. SimulatedPc records the EXECs, even those
// refused because no program is there, so the search tests need no interpreter. The last tests
// call FindInterpreterPath directly and measure how much of the environment it read.
constexpr RequestLocation kHere{0x00C8};
constexpr const char* kInterpreter = "C:\\COMMAND.COM";

class RunCommandTest : public testing::Test {
 protected:
  // COMSPEC and the installed program share one path, so a start succeeds unless a test prevents
  // it. The lambda reads child_exit_ when the child runs, so a test may set it after construction.
  RunCommandTest() {
    pc_.SetEnvironment({"PATH=C:\\DOS", std::string("COMSPEC=") + kInterpreter});
    pc_.InstallProgram(kInterpreter, [this](sim::SimulatedPc&, const sim::ExecRecord&) {
      ++interpreter_runs_;
      return child_exit_;
    });
  }

  // Runs the command and returns what it said of the start. ReturnCode is the
  // program's to set: the command leaves it as it was.
  std::uint16_t Run(std::optional<std::string_view> text) {
    // Stays 0xFFFF if RunCommand ends the program instead of returning, so such a run cannot pass
    // for a start.
    std::uint16_t started = 0xFFFF;
    exit_status_ = pc_.Run([&](ProcessState& process) {
      // StopProgram ends with the low eight bits of this, 1234 - 4 * 256 = 210, so an ordinary run
      // cannot be mistaken for the fatal status 99.
      process.return_code = 1234;
      started = RunCommand(process, text, kHere);
      EXPECT_EQ(process.return_code, 1234);
      StopProgram(process, kHere);
    });
    return started;
  }

  // The tail of the first EXEC as DOS gets it, count byte and closing CR included. Building from
  // the range keeps a zero count byte; at(0) throws if no EXEC was made.
  std::string Tail() const {
    const std::vector<std::uint8_t>& tail = pc_.Execs().at(0).command_tail;
    return {tail.begin(), tail.end()};
  }

  sim::SimulatedPc pc_;
  int interpreter_runs_ = 0;
  std::uint8_t child_exit_ = 0;
  int exit_status_ = -1;
};

TEST_F(RunCommandTest, TailAndControlBlocksOfTheCopy) {
  EXPECT_EQ(Run("COPY CHAIN.OUT \\ZELK\\CHAIN.TXT"), 0);
  EXPECT_EQ(interpreter_runs_, 1);
  ASSERT_EQ(pc_.Execs().size(), 1u);
  const sim::ExecRecord& exec = pc_.Execs()[0];
  EXPECT_EQ(exec.path, kInterpreter);
  // The count 0x21 is 33: three characters of "/C " and 30 of the command. It leaves out itself
  // and the CR, hence 35 bytes in all.
  EXPECT_EQ(Tail(), std::string("\x21/C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT\r"));
  EXPECT_EQ(Tail().size(), 35u);
  // The blocks are filled from the first two words of the command, not from "/C"; names are padded
  // with blanks to eight and three characters.
  dos::FileControlBlock copy{0, {'C', 'O', 'P', 'Y', ' ', ' ', ' ', ' '}, {' ', ' ', ' '}};
  dos::FileControlBlock chain{0, {'C', 'H', 'A', 'I', 'N', ' ', ' ', ' '}, {'O', 'U', 'T'}};
  EXPECT_EQ(exec.first_fcb, copy);
  EXPECT_EQ(exec.second_fcb, chain);
}

TEST_F(RunCommandTest, CountByteFollowsTextLength) {
  // 117 is the longest text taken. Its count is 117 + 3 = 120, and the count byte and CR bring the
  // tail to 122 bytes.
  for (const std::size_t length : {std::size_t{80}, std::size_t{117}}) {
    sim::SimulatedPc pc;
    pc.InstallProgram("C:\\COMMAND.COM",
                      [](sim::SimulatedPc&, const sim::ExecRecord&) { return 0; });
    const std::string text(length, 'x');
    pc.Run([&](ProcessState& process) {
      RunCommand(process, text, kHere);
      StopProgram(process, kHere);
    });
    ASSERT_EQ(pc.Execs().size(), 1u);
    const std::vector<std::uint8_t>& tail = pc.Execs()[0].command_tail;
    EXPECT_EQ(tail.size(), length + 5);
    EXPECT_EQ(tail[0], length + 3);
    EXPECT_EQ(tail.back(), '\r');
  }
}

TEST_F(RunCommandTest, TextTooLongForTheTailIsRefusedLikeAFailedStart) {
  // One character past the limit: nothing is cut off to make it fit, and no EXEC is made.
  EXPECT_NE(Run(std::string(118, 'x')), 0);
  EXPECT_TRUE(pc_.Execs().empty());
  EXPECT_EQ(interpreter_runs_, 0);
}

TEST_F(RunCommandTest, WithoutTextTailAndBlocksAreEmpty) {
  EXPECT_EQ(Run(std::nullopt), 0);
  // The explicit length 2 is needed because the string begins with a zero byte, which would
  // otherwise end it.
  EXPECT_EQ(Tail(), std::string("\x00\r", 2));
  EXPECT_EQ(pc_.Execs()[0].first_fcb, dos::FileControlBlock{});
  EXPECT_EQ(pc_.Execs()[0].second_fcb, dos::FileControlBlock{});
}

TEST_F(RunCommandTest, InterpreterExitCodeIsFetchedAndDropped) {
  child_exit_ = 1;
  // The child's 1 does not show here: the result tells only whether the interpreter started.
  EXPECT_EQ(Run("COPY A B"), 0);
  EXPECT_EQ(pc_.CallsOf(Service::GetChildReturnCode).size(), 1u);
}

TEST_F(RunCommandTest, RefusedStartLeavesDosError) {
  // The last true matters: after this error RunCommand gives up its copy of the environment and
  // makes the EXEC again, and a fault for one call only would let that second EXEC succeed.
  pc_.AddFault({Service::Execute, 1, dos::kInsufficientMemory, true});
  EXPECT_EQ(Run("COPY A B"), dos::kInsufficientMemory);
  EXPECT_EQ(interpreter_runs_, 0);
  EXPECT_TRUE(pc_.CallsOf(Service::GetChildReturnCode).empty());
  EXPECT_EQ(pc_.Output(dos::kStandardOutput) + pc_.Output(dos::kStandardError), "");
}

TEST_F(RunCommandTest, ShortStackIsFatal) {
  // One byte short of what JustEnoughStackRuns has: 821 bytes end the program, 822 are enough.
  // Run's result is not checked, since RunCommand does not return here.
  pc_.SetStackRoom(246 + 575);
  Run("COPY A B");
  EXPECT_EQ(exit_status_, 99);
  EXPECT_TRUE(pc_.Execs().empty());
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            "\r\n\nStack exhausted\r\nError detected at offset 00C8 in segment 00 of program "
            "KVASDORN\r\n");
}

TEST_F(RunCommandTest, JustEnoughStackRuns) {
  pc_.SetStackRoom(246 + 576);
  EXPECT_EQ(Run("COPY A B"), 0);
  EXPECT_EQ(interpreter_runs_, 1);
}

struct EnvironmentCase {
  const char* name;
  std::vector<std::string> entries;
  std::string path;  // what EXEC is given
};

class ComspecSearchTest : public testing::TestWithParam<EnvironmentCase> {};

// With no program installed, each EXEC fails with kFileNotFound but its path is still recorded.
// Where the search finds nothing, the EXEC is made with an empty path.
TEST_P(ComspecSearchTest, FindsTheInterpreterPath) {
  sim::SimulatedPc pc;
  pc.SetEnvironment(GetParam().entries);
  std::uint16_t left = 0;
  pc.Run([&](ProcessState& process) {
    left = RunCommand(process, "COPY A B", kHere);
    StopProgram(process, kHere);
  });
  ASSERT_EQ(pc.Execs().size(), 1u);
  EXPECT_EQ(pc.Execs()[0].path, GetParam().path);
  EXPECT_EQ(left, dos::kFileNotFound) << "no program is installed at any of these paths";
}

// An entry counts only if it begins with COMSPEC= in capitals; the first such entry wins, and its
// value is taken as it stands, trailing blank included.
INSTANTIATE_TEST_SUITE_P(
    Environments, ComspecSearchTest,
    testing::Values(EnvironmentCase{"NoEntry", {"PATH=C:\\"}, ""},
                    EnvironmentCase{"LowerCaseName", {"comspec=C:\\COMMAND.COM"}, ""},
                    EnvironmentCase{"LongerName", {"COMSPECX=C:\\COMMAND.COM"}, ""},
                    EnvironmentCase{"NameWithMoreBeforeIt",
                                    {"XCOMSPEC=C:\\X.COM", "COMSPEC=C:\\COMMAND.COM"},
                                    "C:\\COMMAND.COM"},
                    EnvironmentCase{"FirstOfTwoWins",
                                    {"COMSPEC=C:\\ONE.COM", "COMSPEC=C:\\TWO.COM"},
                                    "C:\\ONE.COM"},
                    EnvironmentCase{"TrailingBlankKept", {"COMSPEC=C:\\X.COM "}, "C:\\X.COM "},
                    EnvironmentCase{"EmptyValue", {"COMSPEC="}, ""},
                    EnvironmentCase{"AfterOtherEntries",
                                    {"A=1", "B=", "COMSPEC=D:\\4DOS.COM"},
                                    "D:\\4DOS.COM"}),
    ::kvasdorn::testing_support::RowName());

TEST(ComspecLimitTest, PathLongerThanTheWorkAreaIsNotStarted) {
  sim::SimulatedPc pc;
  // 3 + 253 = 256 characters, one more than LongestPathThatFits. The program is installed under
  // this very path, so the refusal comes from the length, and unlike a missing entry it leads to
  // no EXEC.
  const std::string path = "C:\\" + std::string(253, 'P');
  pc.SetEnvironment({"COMSPEC=" + path});
  pc.InstallProgram(path, [](sim::SimulatedPc&, const sim::ExecRecord&) { return 0; });
  std::uint16_t left = 0;
  pc.Run([&](ProcessState& process) {
    left = RunCommand(process, "COPY A B", kHere);
    StopProgram(process, kHere);
  });
  EXPECT_EQ(left, dos::kFileNotFound);
  EXPECT_TRUE(pc.Execs().empty());
}

// The interpreter's own faults go to the system's handlers; once it has returned, the
// program's are back in place until the stop.
TEST(TrapsAroundTheInterpreterTest, SystemHandlersWhileTheChildRuns) {
  // The second round installs no interpreter, because a refused EXEC must put the program's
  // handlers back just as a finished child does.
  for (const bool starts : {true, false}) {
    sim::SimulatedPc pc;
    std::vector<dos::FarPointer> seen_by_child;
    if (starts) {
      pc.InstallProgram(kInterpreter, [&](sim::SimulatedPc& machine, const sim::ExecRecord&) {
        seen_by_child = {machine.Vector(kDivideErrorVector), machine.Vector(kOverflowVector)};
        return 0;
      });
    }
    std::vector<dos::FarPointer> after_return;
    pc.Run([&](ProcessState& process) {
      // Saving comes first, while the vectors still hold the system's handlers.
      SaveTraps(process);
      InstallTraps(process);
      RunCommand(process, "COPY A B", kHere);
      // Read before StopProgram, which puts the system's handlers back and would hide what
      // RunCommand left.
      after_return = {pc.Vector(kDivideErrorVector), pc.Vector(kOverflowVector)};
      StopProgram(process, kHere);
    });
    if (starts) {
      EXPECT_EQ(seen_by_child, (std::vector<dos::FarPointer>{pc.OriginalVector(kDivideErrorVector),
                                                             pc.OriginalVector(kOverflowVector)}));
    }
    EXPECT_EQ(after_return, (std::vector<dos::FarPointer>{pc.TrapHandler(kDivideErrorVector),
                                                          pc.TrapHandler(kOverflowVector)}))
        << (starts ? "after the interpreter ran" : "after a refused start");
    EXPECT_EQ(pc.Vector(kDivideErrorVector), pc.OriginalVector(kDivideErrorVector));
    EXPECT_EQ(pc.Vector(kOverflowVector), pc.OriginalVector(kOverflowVector));
  }
}

// DOS lets the environment grow to 32 KiB, and a variable set anew goes to its end.
std::vector<std::string> Variables(std::size_t bytes) {
  std::vector<std::string> entries;
  // Each entry takes 94 to 96 bytes with its zero byte but counts as 100, so the block stays below
  // `bytes`: 4600 gives 46 entries and 4360 bytes, still past 4 KiB.
  for (std::size_t used = 0; used < bytes; used += 100) {
    entries.push_back("V" + std::to_string(entries.size()) + "=" + std::string(90, 'v'));
  }
  return entries;
}

struct LargeEnvironmentCase {
  const char* name;
  std::vector<std::string> entries;
  std::string path;
};

class LargeEnvironmentTest : public testing::TestWithParam<LargeEnvironmentCase> {};

TEST_P(LargeEnvironmentTest, WholeEnvironmentIsSearched) {
  sim::SimulatedPc pc;
  pc.SetEnvironment(GetParam().entries);
  pc.Run([&](ProcessState& process) {
    RunCommand(process, "COPY A B", kHere);
    StopProgram(process, kHere);
  });
  ASSERT_EQ(pc.Execs().size(), 1u);
  EXPECT_EQ(pc.Execs()[0].path, GetParam().path);
}

std::vector<std::string> With(std::vector<std::string> entries, const std::string& last) {
  entries.push_back(last);
  return entries;
}

// The wanted entry stands behind the filling or behind one entry of 2005 characters, so a search
// that stops early or loses its place in a long entry gives another path.
INSTANTIATE_TEST_SUITE_P(
    Environments, LargeEnvironmentTest,
    testing::Values(LargeEnvironmentCase{"ComspecSetAgainPast4KiB",
                                         With(Variables(4600), "COMSPEC=C:\\COMMAND.COM"),
                                         "C:\\COMMAND.COM"},
                    LargeEnvironmentCase{"ComspecLastIn31KiB",
                                         With(Variables(31 * 1024), "COMSPEC=C:\\4.COM"),
                                         "C:\\4.COM"},
                    LargeEnvironmentCase{"EntryLongerThanAPathBefore",
                                         {"PATH=" + std::string(2000, 'p'), "COMSPEC=C:\\X.COM"},
                                         "C:\\X.COM"},
                    LargeEnvironmentCase{"LongestPathThatFits",
                                         {"COMSPEC=C:\\" + std::string(252, 'P')},
                                         "C:\\" + std::string(252, 'P')},
                    LargeEnvironmentCase{"NoneIn31KiB", Variables(31 * 1024), ""}),
    ::kvasdorn::testing_support::RowName());

// A block that ends inside the COMSPEC entry, before its zero byte, names no interpreter:
// the search reads nothing past the block.
TEST(ComspecSearchBlockEndTest, EntryCutByTheBlocksEndIsNone) {
  using namespace std::string_literals;
  // The s suffix keeps the zero byte between two entries; a plain literal would end at it.
  for (const std::string& block :
       {"COMSPEC=C:\\COMMAND.COM"s, "A=1\0COMSPEC=C:\\"s, "COMSPEC="s, "A=1\0COMSP"s}) {
    sim::SimulatedPc pc;
    pc.SetEnvironmentBlock(block);
    EXPECT_FALSE(FindInterpreterPath(pc)) << testing::PrintToString(block);
    EXPECT_LE(pc.EnvironmentRead(), block.size());
  }
}

// The environment stays where the host keeps it: the search takes in no more of it than
// the beginning of the entry it wants.
TEST(ComspecSearchReachTest, ReadsNoFurtherThanTheEntryFound) {
  sim::SimulatedPc pc;
  std::vector<std::string> entries = {"COMSPEC=C:\\COMMAND.COM"};
  for (const std::string& entry : Variables(20000)) entries.push_back(entry);
  pc.SetEnvironment(entries);
  const std::optional<InterpreterPath> path = FindInterpreterPath(pc);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->View(), "C:\\COMMAND.COM");
  // 8 bytes for "COMSPEC=", 255 for the longest path and 2 over: 265, against the roughly 19000
  // bytes of variables that follow.
  EXPECT_LE(pc.EnvironmentRead(), 8u + 255u + 2u);
}

}  // namespace
}  // namespace kvasdorn
