// The orderly and the fatal stop: exit statuses, the report, the registry walk.
#include "process/termination.h"

#include <gtest/gtest.h>

#include "sim/simulated_pc.h"

namespace kvasdorn {
namespace {

using sim::Service;

// Runs StopProgram and AbortProgram in a simulated program and checks what each leaves behind:
// exit status, report, closed files and interrupt vectors. Both walk process.file_registry and
// close the open files; StopProgram ends with return_code, AbortProgram with 99 after its report.
// FakeFile takes the place of a real file and notes each close in a vector owned by the test,
// which shows the order. It can also call AbortProgram from its own close, so that a second fatal
// stop starts within the first.
constexpr RequestLocation kHere{0xBEEF};

// A registered file that records its closes and can fail its close fatally.
class FakeFile final : public RegisteredFile {
 public:
  // Keeps a reference to `closes`, so the test's vector has to outlive the file.
  FakeFile(std::string name, std::vector<std::string>& closes)
      : name_(std::move(name)), closes_(closes) {}
  bool IsOpen() const override { return open; }
  void Close(ProcessState& process, CloseKind kind, RequestLocation where) override {
    // Marked closed before the possible abort, so a walk started from there would no longer find
    // this file open.
    open = false;
    closes_.push_back(name_ + (kind == CloseKind::FinalClose ? ":final" : ":ordinary"));
    if (fail_close) AbortProgram(process, "QV: File status 34 on #", this, where);
  }
  std::optional<ShortNameText> ShortName() const override {
    if (!short_name) return std::nullopt;
    return ShortNameText(*short_name);
  }

  bool open = true;
  bool fail_close = false;
  std::optional<std::string> short_name;

 private:
  std::string name_;
  std::vector<std::string>& closes_;
};

TEST(StopProgramTest, EndsWithLowEightBitsOfReturnCode) {
  // Codes past 255 wrap: 256 gives 0, and 355 - 256 gives 99, the same status as a fatal stop.
  for (const auto& [code, status] : std::vector<std::pair<std::uint16_t, int>>{
           {0, 0}, {6, 6}, {255, 255}, {256, 0}, {355, 99}}) {
    sim::SimulatedPc pc;
    // The capture `code = code` makes a plain copy, since before C++20 a lambda cannot capture a
    // structured binding by name.
    EXPECT_EQ(pc.Run([code = code](ProcessState& process) {
      process.return_code = code;
      StopProgram(process, kHere);
    }),
              status)
        << code;
    EXPECT_EQ(pc.Output(dos::kStandardError), "") << "the stop writes nothing of its own";
  }
}

TEST(StopProgramTest, ClosesOpenFilesNewestFirstAndSkipsClosedOnes) {
  sim::SimulatedPc pc;
  std::vector<std::string> closes;
  FakeFile oldest("oldest", closes), closed("closed", closes), newest("newest", closes);
  closed.open = false;
  pc.Run([&](ProcessState& process) {
    process.file_registry.Enter(oldest);
    process.file_registry.Enter(closed);
    process.file_registry.Enter(newest);
    StopProgram(process, kHere);
  });
  // The walk runs against the order of entry, and "closed" gets no call because IsOpen is false.
  EXPECT_EQ(closes, (std::vector<std::string>{"newest:final", "oldest:final"}));
}

TEST(AbortProgramTest, WritesReportByteByByteToStandardError) {
  sim::SimulatedPc pc;
  std::vector<std::string> closes;
  FakeFile subject("door", closes);
  subject.open = false;
  subject.short_name = "C:CHAIN.TXT";
  const int status = pc.Run([&](ProcessState& process) {
    // The fatal stop overrides this: the status is 99, not 9.
    process.return_code = 9;
    AbortProgram(process, "QV: File status 92 on #", &subject, RequestLocation{0x00AF});
  });
  EXPECT_EQ(status, 99);
  EXPECT_EQ(pc.Output(dos::kStandardError),
            "\r\n\nQV: File status 92 on C:CHAIN.TXT\r\n"
            "Error detected at offset 00AF in segment 00 of program KVASDORN\r\n");
  EXPECT_EQ(pc.Output(dos::kStandardOutput), "");
  const std::vector<sim::Call> writes = pc.CallsOf(Service::WriteFile);
  // As many writes as bytes, so each write carries one.
  EXPECT_EQ(writes.size(), pc.Output(dos::kStandardError).size());
}

TEST(AbortProgramTest, SubjectWithoutNamePartsShowsUnopenedFile) {
  std::vector<std::string> closes;
  FakeFile unnamed("x", closes);
  EXPECT_EQ(BuildFatalReport("QV: File status 94 on #", &unnamed, {0x0040}),
            "\r\n\nQV: File status 94 on <UNOPENED-FILE>\r\n"
            "Error detected at offset 0040 in segment 00 of program KVASDORN\r\n");
}

TEST(AbortProgramTest, FailedReportWritesChangeNothing) {
  sim::SimulatedPc pc;
  // The last true makes the fault last, so all writes of the report fail and not just the first.
  pc.AddFault({Service::WriteFile, 1, dos::kAccessDenied, true});
  EXPECT_EQ(pc.Run([](ProcessState& process) {
    AbortProgram(process, "Stack exhausted", nullptr, kHere);
  }),
            99);
  EXPECT_GT(pc.CallsOf(Service::WriteFile).size(), 40u) << "every byte is still tried";
}

TEST(AbortProgramTest, SecondFatalConditionEndsAtOnceWithoutSecondReport) {
  sim::SimulatedPc pc;
  std::vector<std::string> closes;
  FakeFile older("older", closes), failing("failing", closes);
  failing.fail_close = true;
  failing.short_name = "C:CHAIN.OUT";
  const int status = pc.Run([&](ProcessState& process) {
    process.file_registry.Enter(older);
    process.file_registry.Enter(failing);
    AbortProgram(process, "QV: File status 34 on #", &failing, kHere);
  });
  EXPECT_EQ(status, 99);
  EXPECT_EQ(pc.Output(dos::kStandardError),
            "\r\n\nQV: File status 34 on C:CHAIN.OUT\r\n"
            "Error detected at offset BEEF in segment 00 of program KVASDORN\r\n");
  // The walk begins with the newest file, "failing", whose close aborts again. That second abort
  // ends the program there, so "older" is never reached and standard error holds one report.
  EXPECT_EQ(closes, std::vector<std::string>{"failing:final"}) << "the older file is left to DOS";
}

TEST(AbortProgramTest, TrapsPutBackOnEveryWayOut) {
  const std::vector<std::function<void(ProcessState&)>> ways = {
      [](ProcessState& process) { StopProgram(process, kHere); },
      [](ProcessState& process) { AbortProgram(process, "Stack exhausted", nullptr, kHere); },
      [](ProcessState& process) {
        // With the mark already set, AbortProgram takes the short way out of a second fatal
        // condition; the vectors must be restored there too.
        process.fatal_mark = true;
        AbortProgram(process, "Stack exhausted", nullptr, kHere);
      }};
  for (const auto& way : ways) {
    sim::SimulatedPc pc;
    pc.Run([&](ProcessState& process) {
      // The vectors are read before the next two lines overwrite them; {1, 2} and {3, 4} merely
      // have to differ from the originals.
      process.saved_traps = {pc.GetInterruptVector(0), pc.GetInterruptVector(4), true};
      pc.SetInterruptVector(0, {1, 2});
      pc.SetInterruptVector(4, {3, 4});
      way(process);
    });
    EXPECT_EQ(pc.Vector(0), pc.OriginalVector(0));
    EXPECT_EQ(pc.Vector(4), pc.OriginalVector(4));
  }
}

}  // namespace
}  // namespace kvasdorn
