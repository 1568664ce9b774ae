// What a DOS suite's runner gives the cases that every DOS suite shares: where the system
// keeps its programs, how its COPY and shell behave, its files and screens, each case's
// outcome. The DOSBox suite and the real-DOS suite each implement it once; the cases and
// their checks (dos_cases.h, dos_cases_test.cpp) are written against it alone.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::testing_support {

struct CompleteRun;  // dos_cases.h

// One case as the system's batch file runs it.
struct DosRun {
  std::string name;                 // at most 8 characters; its files are in C:\NAME\ .
  std::string work;                 // the current directory while it runs: "C:\\NAME\\WORK"
  std::vector<std::string> before;  // batch lines before the command
  std::string command;
  std::vector<std::string> after;  // batch lines that undo `before`
};

// What is left of a case once the batch has run, in the words every system has.
struct DosOutcome {
  std::string status;               // as the batch read the exit status: "0" to "99"
  std::vector<std::string> screen;  // the rows, none when no screen was taken
  std::string vectors_before;
  std::string vectors_after;
};

// One machine that runs cases: its drives, as DOS names them ("C:\\NAME\\ZELK"), and the
// cases' outcomes.
class DosMachine {
 public:
  virtual ~DosMachine() = default;
  virtual void Put(std::string_view path, std::string_view bytes) = 0;
  virtual void MakeDirectory(std::string_view path) = 0;  // and its parents
  virtual void Add(DosRun run) = 0;

  virtual std::optional<std::string> File(std::string_view path) const = 0;
  virtual std::vector<std::string> Listing(std::string_view directory) const = 0;  // sorted
  virtual DosOutcome Outcome(std::string_view name) const = 0;
  // The whole screen of case `name` against what `shown` draws on a cleared one, the
  // report's offsets masked.
  virtual void ExpectScreen(std::string_view name, std::string_view shown) const = 0;
};

// The cases run on one machine, or two: the boards' cases on a machine of their own.
enum class CaseSet { kMain, kBoards };

class DosRunner {
 public:
  virtual ~DosRunner() = default;

  // What the system is: where KVASDORN.COM and the tools lie ("C:\\"), the interpreter
  // COMSPEC names as the system starts, a drive besides C: that a board may lie on.
  virtual std::string ProgramDirectory() const = 0;
  virtual std::string Interpreter() const = 0;
  virtual char OtherDrive() const = 0;
  // A real DOS shell leaves the blank before a ">" in the command tail; some drop it.
  virtual bool KeepsBlankBeforeRedirection() const = 0;
  // What the system's COPY of CHAIN.OUT over `board`'s CHAIN.TXT writes: on the screen, or
  // into the file that standard output is redirected to.
  virtual std::string Copied(std::string_view board, bool to_file) const = 0;

  // The system's own complete runs, beside the shared ones, and its own cases whose trap
  // vectors must be the caller's again.
  virtual std::vector<CompleteRun> OwnCompleteRuns() const = 0;
  virtual std::vector<std::string> OwnCaseNames() const = 0;

  // Why the suite cannot run here (empty when it can) and the variable that, set to 1,
  // makes that a failure; "DOSBox", "QEMU" for the skip message.
  virtual std::string WhyUnavailable() const = 0;
  virtual std::string_view RequireVariable() const = 0;
  virtual std::string_view SystemName() const = 0;
  // Puts every case on the machines (the shared ones through AddCases and AddBoardCases)
  // and runs them: empty when all ran to their end, else what went wrong.
  virtual std::string RunAll() = 0;
  virtual DosMachine& Machine(CaseSet set) = 0;
};

// The runner of this test program: each DOS suite defines it.
DosRunner& TheDosRunner();

// The fixture of every DOS case: runs the suite once, for the first test that asks, and
// skips (or, where required, fails) where it cannot run.
class DosCaseTest : public testing::Test {
 public:
  static void SetUpTestSuite();

 protected:
  void SetUp() override;

  static DosRunner& Runner() { return TheDosRunner(); }
  static DosMachine& Main() { return TheDosRunner().Machine(CaseSet::kMain); }
  static DosMachine& Boards() { return TheDosRunner().Machine(CaseSet::kBoards); }
};

// A report on the screen shows its offset as four upper-case hexadecimal digits, once.
void ExpectReportShape(const std::vector<std::string>& screen);

}  // namespace kvasdorn::testing_support
