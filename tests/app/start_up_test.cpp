// Start-up and the parameter check, run whole on the simulated PC.
#include "app/start_up.h"

#include <gtest/gtest.h>

#include "app/program.h"
#include "process/termination.h"
#include "sim/simulated_pc.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using sim::Service;

// Compared byte for byte, including the double blank, the blank before the line end and the CR LF,
// 49 bytes in all.
constexpr std::string_view kUsageLine = "Invalid Paramater, systax is:  KVASDORN \\ZELK\\ \r\n";

// Builds the full text of a fatal report, which opens with CR LF LF. The offset is passed as text
// so that its leading zeros are kept.
std::string Report(std::string_view message, std::string_view offset) {
  return "\r\n\n" + std::string(message) + "\r\nError detected at offset " + std::string(offset) +
         " in segment 00 of program KVASDORN\r\n";
}

// Call this after the run has ended. A divide or overflow vector still pointing into a program
// that DOS has removed would send the next such trap into memory that may hold something else.
void ExpectTrapsPutBack(const sim::SimulatedPc& pc) {
  EXPECT_EQ(pc.Vector(dos::kDivideErrorVector), pc.OriginalVector(dos::kDivideErrorVector));
  EXPECT_EQ(pc.Vector(dos::kOverflowVector), pc.OriginalVector(dos::kOverflowVector));
}

struct UsageCase {
  const char* name;
  std::string tail;
};

class UsageTest : public testing::TestWithParam<UsageCase> {};

// A parameter that is too short is no error for the caller: usage goes to standard output, the
// status is 0, and the run ends before a file is opened or created.
TEST_P(UsageTest, ShortParameterGetsUsageAndZero) {
  sim::SimulatedPc pc;
  pc.SetCommandTail(GetParam().tail);
  EXPECT_EQ(pc.RunProgram(), 0);
  EXPECT_EQ(pc.Output(dos::kStandardOutput), kUsageLine);
  EXPECT_EQ(pc.Output(dos::kStandardOutput).size(), 49u);
  EXPECT_EQ(pc.Output(dos::kStandardError), "");
  EXPECT_TRUE(pc.CallsOf(Service::OpenFile).empty());
  EXPECT_TRUE(pc.CallsOf(Service::CreateFile).empty());
  EXPECT_TRUE(pc.CallsOf(Service::CreateNewFile).empty());
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
  ExpectTrapsPutBack(pc);
}

// What counts is the text left after the option group and outer blanks are gone, at most two
// characters in these rows. " /ST C: " has eight characters but leaves only "C:".
INSTANTIATE_TEST_SUITE_P(
    Tails, UsageTest,
    testing::Values(UsageCase{"Nothing", ""}, UsageCase{"TwoCharacters", " C:"},
                    UsageCase{"BlanksOnly", "     "}, UsageCase{"LoneSlash", "/"},
                    UsageCase{"OptionsOnly", "/XYZ"}, UsageCase{"TwoCharactersAndBlanks", " AB  "},
                    UsageCase{"OptionWordOnly", " /ST"},
                    UsageCase{"OptionWordAndTwoCharacters", " /ST C: "}),
    ::kvasdorn::testing_support::RowName());

TEST(StartUpTest, StepsRunInOrder) {
  sim::SimulatedPc pc;
  // A tail that leads to the usage message, so the run stops soon after start-up and without file
  // work.
  pc.SetCommandTail(" C:");
  pc.RunProgram();
  std::vector<Service> order;
  for (const sim::Call& call : pc.Calls()) {
    // Start-up is over once the screen is asked for its mode, so the calls that belong to the
    // message are left out of the comparison.
    if (call.service == Service::GetVideoMode) break;  // the first message begins
    order.push_back(call.service);
  }
  // Both old vectors are read before either is set, since they could not be put back otherwise.
  // The console block is requested last, with the traps already in place.
  EXPECT_EQ(order, (std::vector<Service>{Service::GetInterruptVector, Service::GetInterruptVector,
                                         Service::GetVersion, Service::ResizeProgramBlock,
                                         Service::CommandTail, Service::SetInterruptVector,
                                         Service::SetInterruptVector, Service::AllocateMemory}));
  // For this service the call record carries the requested size in its handle field: 4 paragraphs
  // of 16 bytes.
  EXPECT_EQ(pc.CallsOf(Service::AllocateMemory)[0].handle, 4) << "64 bytes, in paragraphs";
}

TEST(StartUpTest, DosOneIsRefused) {
  sim::SimulatedPc pc;
  // DOS 1 does not know the version call and leaves a major version of 0.
  pc.SetVersion(0, 0);
  // A tail that would pass the parameter check, so the refusal can only come from the version.
  pc.SetCommandTail(" \\ZELK\\");
  EXPECT_EQ(pc.RunProgram(), 99);
  EXPECT_EQ(pc.Output(dos::kStandardError), Report("QV: DOS 2.0 required", "0010"));
  EXPECT_EQ(pc.Output(dos::kStandardOutput), "");
  for (const sim::Call& call : pc.CallsOf(Service::WriteFile)) {
    EXPECT_EQ(call.bytes.size(), 1u) << "the report goes out one byte per call";
    EXPECT_EQ(call.handle, dos::kStandardError);
  }
  ExpectTrapsPutBack(pc);
}

TEST(StartUpTest, RefusedConsoleBlockIsFatal) {
  sim::SimulatedPc pc;
  // One less than the 4 paragraphs that start-up asks for, so its first allocation fails.
  pc.SetMemoryLimit(3);
  pc.SetCommandTail(" \\ZELK\\");
  EXPECT_EQ(pc.RunProgram(), 99);
  EXPECT_EQ(pc.Output(dos::kStandardError), Report("QV: Insufficient Memory", "0010"));
  ExpectTrapsPutBack(pc);
}

// Unlike the console block above, the resize may fail without ending the run. No tail is set, so
// reaching the usage line shows that start-up went on to the end.
TEST(StartUpTest, RefusedResizeIsIgnored) {
  sim::SimulatedPc pc;
  pc.AddFault({Service::ResizeProgramBlock, 1, dos::kInsufficientMemory});
  EXPECT_EQ(pc.RunProgram(), 0);
  // Without this check the test would also pass if the resize were never called.
  EXPECT_TRUE(pc.FaultReached());
  EXPECT_EQ(pc.Output(dos::kStandardOutput), kUsageLine);
}

// Both machines exist before either runs, and the one that fails goes first. State kept outside
// the simulated PC, such as an error or a version, would show up in the second result.
TEST(StartUpTest, TwoRunsShareNothing) {
  sim::SimulatedPc first;
  first.SetVersion(0, 0);
  sim::SimulatedPc second;
  EXPECT_EQ(first.RunProgram(), 99);
  EXPECT_EQ(second.RunProgram(), 0);
  EXPECT_EQ(second.Output(dos::kStandardError), "");
  EXPECT_EQ(second.Output(dos::kStandardOutput), kUsageLine);
}

}  // namespace
}  // namespace kvasdorn
