// The environment the interpreter is started with: the caller's with COPYCMD=/Y, built in
// a block of the program's own that goes back after the EXEC; the caller's own where the
// block or the EXEC with it is refused for want of memory.
#include "process/interpreter_environment.h"

#include <gtest/gtest.h>

#include "process/run_command.h"
#include "process/termination.h"
#include "sim/simulated_pc.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;
using sim::Service;

constexpr RequestLocation kHere{0x00C8};
constexpr const char* kInterpreter = "C:\\COMMAND.COM";
const std::string kComspec = std::string("COMSPEC=") + kInterpreter;

using Entries = std::vector<std::string>;

// Entries of `bytes` bytes in all, each `V<n>=` and a value of v's.
Entries Filling(std::size_t bytes) {
  Entries entries;
  for (std::size_t used = 0; used < bytes; used += 100) {
    entries.push_back("V" + std::to_string(entries.size()) + "=" + std::string(90, 'v'));
  }
  return entries;
}

// COMSPEC and filling in a block of exactly `bytes` bytes, its empty entry included.
Entries BlockOf(std::size_t bytes) {
  Entries entries = Filling(bytes - 300);
  entries.push_back(kComspec);
  std::size_t used = 1;
  for (const std::string& entry : entries) used += entry.size() + 1;
  entries.push_back("X=" + std::string(bytes - used - 3, 'x'));
  return entries;
}

Entries Joined(Entries first, const Entries& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Runs the interpreter call on `pc` and returns what the call said of the start.
std::uint16_t RunOn(sim::SimulatedPc& pc) {
  pc.InstallProgram(kInterpreter, [](sim::SimulatedPc&, const sim::ExecRecord&) { return 0; });
  std::uint16_t started = 0xFFFF;
  pc.Run([&](ProcessState& process) {
    started = RunCommand(process, "COPY CHAIN.OUT \\ZELK\\CHAIN.TXT", kHere);
    StopProgram(process, kHere);
  });
  return started;
}

struct CopyCase {
  const char* name;
  Entries caller;
  Entries interpreter;  // what the EXEC gets
};

class UnaskedEnvironmentTest : public testing::TestWithParam<CopyCase> {};

TEST_P(UnaskedEnvironmentTest, CopyCommandNeverAsks) {
  sim::SimulatedPc pc;
  pc.SetEnvironment(GetParam().caller);
  EXPECT_EQ(RunOn(pc), 0);
  ASSERT_EQ(pc.Execs().size(), 1u);
  EXPECT_NE(pc.Execs()[0].environment_segment, 0);
  EXPECT_EQ(pc.Execs()[0].environment, GetParam().interpreter);
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u) << "the copy's block is given back";
}

INSTANTIATE_TEST_SUITE_P(
    Callers, UnaskedEnvironmentTest,
    testing::Values(
        CopyCase{"NoCopyCmd", {kComspec, "PATH=C:\\DOS"}, {kComspec, "PATH=C:\\DOS", "COPYCMD=/Y"}},
        CopyCase{"CopyCmdFirst",
                 {"COPYCMD=/-Y", kComspec, "PATH=C:\\DOS"},
                 {"COPYCMD=/Y", kComspec, "PATH=C:\\DOS"}},
        CopyCase{"CopyCmdInTheMiddle",
                 {kComspec, "COPYCMD=/-Y", "PATH=C:\\DOS"},
                 {kComspec, "COPYCMD=/Y", "PATH=C:\\DOS"}},
        CopyCase{"CopyCmdLast",
                 {kComspec, "PATH=C:\\DOS", "COPYCMD=/-Y"},
                 {kComspec, "PATH=C:\\DOS", "COPYCMD=/Y"}},
        CopyCase{"CopyCmdAlreadyYes", {kComspec, "COPYCMD=/Y"}, {kComspec, "COPYCMD=/Y"}},
        CopyCase{"CopyCmdEmpty", {"COPYCMD=", kComspec}, {"COPYCMD=/Y", kComspec}},
        CopyCase{
            "CopyCmdWithOtherSwitches", {kComspec, "COPYCMD=/V /-Y"}, {kComspec, "COPYCMD=/Y"}},
        // Only the name as DOS's SET writes it, as for COMSPEC.
        CopyCase{"LowerCaseNameIsAnotherEntry",
                 {kComspec, "copycmd=/-Y"},
                 {kComspec, "copycmd=/-Y", "COPYCMD=/Y"}},
        CopyCase{"LongerNameIsAnotherEntry",
                 {kComspec, "COPYCMDX=/-Y", "XCOPYCMD=/-Y"},
                 {kComspec, "COPYCMDX=/-Y", "XCOPYCMD=/-Y", "COPYCMD=/Y"}},
        CopyCase{"EveryCopyCmdReplaced",
                 {"COPYCMD=/-Y", kComspec, "COPYCMD=/-Y"},
                 {"COPYCMD=/Y", kComspec, "COPYCMD=/Y"}},
        CopyCase{"EntryLongerThanAWindow",
                 {kComspec, "PATH=" + std::string(2000, 'p'), "COPYCMD=/-Y", "B=2"},
                 {kComspec, "PATH=" + std::string(2000, 'p'), "COPYCMD=/Y", "B=2"}},
        CopyCase{"Of31KiB", Joined(Filling(31 * 1024), {"COPYCMD=/-Y", kComspec}),
                 Joined(Filling(31 * 1024), {"COPYCMD=/Y", kComspec})}),
    ::kvasdorn::testing_support::RowName());

// Whatever ends the caller's block, the copy ends with its empty entry and holds only the
// entries that end inside the block.
struct BlockCase {
  const char* name;
  std::string block;
  Entries interpreter;
};

class CallersBlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(CallersBlockTest, CopyHoldsTheWholeEntriesAndItsEnd) {
  sim::SimulatedPc pc;
  pc.SetEnvironmentBlock(GetParam().block);
  RunOn(pc);
  ASSERT_EQ(pc.Execs().size(), 1u);
  EXPECT_EQ(pc.Execs()[0].environment, GetParam().interpreter);
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Blocks, CallersBlockTest,
    testing::Values(BlockCase{"NoEntries", "\0"s, {"COPYCMD=/Y"}},
                    BlockCase{"Empty", ""s, {"COPYCMD=/Y"}},
                    BlockCase{"WithoutItsEmptyEntry", "A=1\0B=2\0"s, {"A=1", "B=2", "COPYCMD=/Y"}},
                    BlockCase{"CutInsideAValue", "A=1\0COMSPEC=C:\\COMM"s, {"A=1", "COPYCMD=/Y"}},
                    BlockCase{"CutInsideCopyCmd", "A=1\0COPYCMD=/-"s, {"A=1", "COPYCMD=/Y"}}),
    ::kvasdorn::testing_support::RowName());

TEST(UnaskedEnvironmentSizeTest, CountsTheCopyWithItsEnd) {
  sim::SimulatedPc large;
  large.SetEnvironment(BlockOf(1000));
  EXPECT_EQ(UnaskedEnvironmentSize(large), 1000u + kUnaskedCopyEntry.size() + 1);
  sim::SimulatedPc pc;
  pc.SetEnvironment({"A=1", "COPYCMD=/-Y"});
  EXPECT_EQ(UnaskedEnvironmentSize(pc), 16u);
  pc.SetEnvironment({"A=1"});
  EXPECT_EQ(UnaskedEnvironmentSize(pc), 16u);
}

// The copy's block, first fit as the program's other blocks, is as large as the copy.
TEST(UnaskedEnvironmentBlockTest, BlockHoldsTheCopyInParagraphs) {
  sim::SimulatedPc pc;
  pc.SetEnvironment({kComspec, "PATH=C:\\DOS"});  // 23 + 12 + 11 + 1 bytes
  RunOn(pc);
  const std::vector<sim::Call> asked = pc.CallsOf(Service::AllocateEnvironmentCopy);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].handle, 3) << "47 bytes in paragraphs";
  const std::vector<sim::Call> freed = pc.CallsOf(Service::FreeMemory);
  ASSERT_FALSE(freed.empty());
  EXPECT_EQ(freed.back().handle, pc.Execs()[0].environment_segment);
}

// Where DOS cannot take the copy, or gives no room for it, or the EXEC with it finds too
// little memory, the interpreter runs with the caller's environment, as it always did.
struct FallBackCase {
  const char* name;
  Entries caller;
  std::optional<sim::Fault> fault;
  std::size_t memory_limit;  // paragraphs; 0 for the simulated PC's own
  std::size_t execs;         // EXECs made
  std::uint16_t started;     // what the call said of the start
};

class CallersEnvironmentTest : public testing::TestWithParam<FallBackCase> {};

TEST_P(CallersEnvironmentTest, InterpreterGetsTheCallersEnvironment) {
  const FallBackCase& row = GetParam();
  sim::SimulatedPc pc;
  pc.SetEnvironment(row.caller);
  if (row.fault) pc.AddFault(*row.fault);
  if (row.memory_limit != 0) pc.SetMemoryLimit(row.memory_limit);
  EXPECT_EQ(RunOn(pc), row.started);
  ASSERT_EQ(pc.Execs().size(), row.execs);
  EXPECT_EQ(pc.Execs().back().environment_segment, 0);
  EXPECT_EQ(pc.Execs().back().environment, row.caller);
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
}

const Entries kAsking = {kComspec, "COPYCMD=/-Y"};

INSTANTIATE_TEST_SUITE_P(
    Refusals, CallersEnvironmentTest,
    testing::Values(
        FallBackCase{"BlockRefused", kAsking,
                     sim::Fault{Service::AllocateEnvironmentCopy, 1, dos::kInsufficientMemory}, 0,
                     1, 0},
        FallBackCase{"TooLittleMemoryForTheBlock", kAsking, std::nullopt, 2, 1, 0},
        FallBackCase{"ExecWithTheCopyShortOfMemory", kAsking,
                     sim::Fault{Service::Execute, 1, dos::kInsufficientMemory}, 0, 2, 0},
        FallBackCase{"ExecWithTheCopyRefusedItsEnvironment", kAsking,
                     sim::Fault{Service::Execute, 1, dos::kBadEnvironment}, 0, 2, 0},
        FallBackCase{"ShortOfMemoryEitherWay", kAsking,
                     sim::Fault{Service::Execute, 1, dos::kInsufficientMemory, true}, 0, 2,
                     dos::kInsufficientMemory},
        // A COPYCMD=/Y added would take the copy past what DOS takes.
        FallBackCase{"CopyLargerThanDosTakes", BlockOf(dos::kLargestEnvironment - 10), std::nullopt,
                     0, 1, 0}),
    ::kvasdorn::testing_support::RowName());

// Any other refusal is the interpreter's own: the copy is not what DOS refused.
TEST(UnaskedEnvironmentRefusalTest, OtherRefusalIsNotMadeAgain) {
  sim::SimulatedPc pc;
  pc.SetEnvironment(kAsking);
  pc.AddFault({Service::Execute, 1, dos::kFileNotFound});
  EXPECT_EQ(RunOn(pc), dos::kFileNotFound);
  ASSERT_EQ(pc.Execs().size(), 1u);
  EXPECT_NE(pc.Execs()[0].environment_segment, 0);
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
}

// The copy goes back before the EXEC is made again, so that its memory is the
// interpreter's.
TEST(UnaskedEnvironmentRefusalTest, CopyIsGivenBackBeforeTheSecondExec) {
  sim::SimulatedPc pc;
  pc.SetEnvironment(kAsking);
  pc.AddFault({Service::Execute, 1, dos::kInsufficientMemory});
  RunOn(pc);
  std::vector<Service> order;
  for (const sim::Call& call : pc.Calls()) {
    if (call.service == Service::AllocateEnvironmentCopy || call.service == Service::FreeMemory ||
        call.service == Service::Execute) {
      order.push_back(call.service);
    }
  }
  EXPECT_EQ(order, (std::vector<Service>{Service::AllocateEnvironmentCopy, Service::Execute,
                                         Service::FreeMemory, Service::Execute}));
}

// The look for a break comes after the copy's block is taken, last before the EXEC; a
// break it finds stops the run with the block given back.
TEST(UnaskedEnvironmentBreakTest, BreakGivesTheCopyBack) {
  sim::SimulatedPc pc;
  pc.PlantBreak();
  RunOn(pc);
  EXPECT_TRUE(pc.Execs().empty());
  EXPECT_EQ(pc.CallsOf(Service::AllocateEnvironmentCopy).size(), 1u);
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
}

}  // namespace
}  // namespace kvasdorn
