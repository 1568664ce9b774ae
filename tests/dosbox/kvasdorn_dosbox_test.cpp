// KVASDORN.COM under DOSBox, every case in one run of DOSBox: the shared DOS cases
// (support/dos/dos_cases.h) through this runner, and the cases only DOSBox can set up: DOS
// versions it reports when told, a host that refuses to write a file, a 50-row screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "dosbox/dosbox_run.h"
#include "support/board_fixtures.h"
#include "support/door_text.h"
#include "support/dos/dos_cases.h"
#include "support/posix_reference.h"
#include "support/row_name.h"

namespace kvasdorn::dosbox {
namespace {

using testing_support::Board;
using testing_support::Complete;
using testing_support::CompleteRun;
using testing_support::Door;
using testing_support::DosOutcome;
using testing_support::DosRun;
using testing_support::FatalReport;
using testing_support::Kvasdorn;
using testing_support::NoParameter;
using testing_support::PosixOutcome;
using testing_support::RunPosix;

// What DOSBox's own COPY shows for the one file it copied, on the screen or in a file.
constexpr std::string_view kDosboxCopied = " CHAIN.OUT\r\n   1 File(s) copied.\r\n";
constexpr std::chrono::seconds kRunLimit{90};

// "C:\\CASE\\WORK" as DOSBox's drives lie on the host: C/CASE/WORK.
std::string DrivePath(std::string_view path) {
  std::string drive_path = std::string(1, path[0]) + "/" + std::string(path.substr(3));
  std::replace(drive_path.begin(), drive_path.end(), '\\', '/');
  return drive_path;
}

// A complete run with standard output redirected by the shell: a real DOS shell leaves the
// blank before ">" in the tail, DOSBox's drops it; the run must not care.
struct RedirectedCompleteRun {
  std::string name;
  std::string after_board;  // what follows the board directory on the line
  bool to_file = true;      // else nothing is redirected
};

std::vector<RedirectedCompleteRun> RedirectedCompleteRuns() {
  return {{"REDIRBL", " >C:\\REDIRBL\\OUT.TXT", true},
          {"REDIRNB", ">C:\\REDIRNB\\OUT.TXT", true},
          {"TRAILBL", " ", false}};
}
const std::string kRedirectedDoor = Door(33, "19200", "4800");
const std::string kReadOnlyDoor = Door(33);

class DosboxSuite final : public testing_support::DosRunner, public testing_support::DosMachine {
 public:
  std::string ProgramDirectory() const override { return "C:\\"; }
  std::string Interpreter() const override { return "Z:\\COMMAND.COM"; }
  char OtherDrive() const override { return 'D'; }
  bool KeepsBlankBeforeRedirection() const override { return false; }
  std::string Copied(std::string_view, bool) const override { return std::string(kDosboxCopied); }

  std::vector<CompleteRun> OwnCompleteRuns() const override {
    CompleteRun dos2 = Complete("DOS2");
    dos2.before = {"VER SET 2 0"};
    // A VERSION= setting may make DOS answer function 30h with major version 1: a DOS
    // that answers has handles.
    CompleteRun dos_one = Complete("DOSONE");
    dos_one.before = {"VER SET 1 0"};
    std::vector<CompleteRun> runs = {dos2, dos_one};
    for (CompleteRun& run : runs) run.after = {"VER SET 5 0"};
    // Last fit, left by another program, hands out blocks from the top of memory.
    for (const auto& [name, strategy] : {std::pair{"LASTFIT", "2"}, std::pair{"BESTFIT", "1"}}) {
      CompleteRun run = Complete(name);
      run.before = {"C:\\STRATEGY.COM C:\\" + run.name + "\\SB.BIN " + strategy};
      run.after = {"C:\\STRATEGY.COM C:\\" + run.name + "\\SA.BIN 0"};
      runs.push_back(run);
    }
    return runs;
  }

  std::vector<std::string> OwnCaseNames() const override {
    std::vector<std::string> names;
    for (const RedirectedCompleteRun& redirected : RedirectedCompleteRuns()) {
      names.push_back(redirected.name);
    }
    for (const auto& other : testing_support::DosBoardRuns()) names.push_back(other.name);
    for (const char* name : {"READONLY", "DOS1", "TALL"}) names.push_back(name);
    return names;
  }

  std::string WhyUnavailable() const override { return dosbox::WhyUnavailable(); }
  std::string_view RequireVariable() const override { return "KVASDORN_REQUIRE_DOSBOX"; }
  std::string_view SystemName() const override { return "DOSBox"; }
  std::string RunAll() override;
  DosMachine& Machine(testing_support::CaseSet) override { return *this; }

  void Put(std::string_view path, std::string_view bytes) override {
    run_->PutFile(DrivePath(path), bytes);
  }
  void MakeDirectory(std::string_view path) override { run_->MakeDirectory(DrivePath(path)); }
  // Every case runs from C:, named without its drive.
  void Add(DosRun run) override {
    run_->Add({run.name, run.work.substr(2), run.before, run.command, run.after});
  }
  std::optional<std::string> File(std::string_view path) const override {
    return testing_support::ReadIfThere(run_->HostPath(DrivePath(path)));
  }
  std::vector<std::string> Listing(std::string_view directory) const override {
    return testing_support::ListDirectory(run_->HostPath(DrivePath(directory)));
  }
  DosOutcome Outcome(std::string_view name) const override {
    const CaseOutcome outcome = run_->Outcome(name);
    return {outcome.status, outcome.screen.rows, outcome.vectors_before, outcome.vectors_after};
  }
  // The whole screen, offsets masked, every cell in the normal attribute.
  void ExpectScreen(std::string_view name, std::string_view shown) const override {
    const ScreenDump screen = run_->Outcome(name).screen;
    const ScreenDump expected = Teletype(MaskOffset(std::string(shown)));
    EXPECT_EQ(MaskOffsets(screen).rows, expected.rows);
    EXPECT_EQ(screen.cursor_row, expected.cursor_row);
    EXPECT_EQ(screen.cursor_column, expected.cursor_column);
    EXPECT_EQ(screen.attributes, expected.attributes);
  }

  const DosboxRun& Run() const { return *run_; }
  bool read_only() const { return read_only_; }

 private:
  void AddOwnCases();

  std::unique_ptr<DosboxRun> run_;
  bool read_only_ = false;
};

void DosboxSuite::AddOwnCases() {
  for (const RedirectedCompleteRun& redirected : RedirectedCompleteRuns()) {
    const std::string home = "C:\\" + redirected.name;
    Put(home + "\\ZELK\\CHAIN.TXT", kRedirectedDoor);
    MakeDirectory(home + "\\WORK");
    Add({redirected.name,
         home + "\\WORK",
         {},
         Kvasdorn(*this, home.substr(2) + "\\ZELK\\") + redirected.after_board,
         {}});
  }
  testing_support::AddBoardCases(*this);
  Put("C:\\READONLY\\ZELK\\CHAIN.TXT", kReadOnlyDoor);
  read_only_ = run_->MakeReadOnly("C/READONLY/ZELK/CHAIN.TXT");
  MakeDirectory("C:\\READONLY\\WORK");
  Add({"READONLY", "C:\\READONLY\\WORK", {}, Kvasdorn(*this, "\\READONLY\\ZELK\\"), {}});
  // DOSBox reports DOS 0.0 when told: what function 30h gives on DOS 1.
  Put("C:\\DOS1\\ZELK\\CHAIN.TXT", Door(33));
  MakeDirectory("C:\\DOS1\\WORK");
  Add({"DOS1",
       "C:\\DOS1\\WORK",
       {"VER SET 0 0"},
       Kvasdorn(*this, "\\DOS1\\ZELK\\"),
       {"VER SET 5 0"}});
  // 80x50 through the VGA's 8x8 font, the cursor on the bottom row.
  Add({"TALL",
       "C:\\TALL",
       {"C:\\TALL.COM 50"},
       Kvasdorn(*this, ""),
       {"C:\\TALL.COM C:\\TALL\\TALL.DMP"}});
}

std::string DosboxSuite::RunAll() {
  run_ = std::make_unique<DosboxRun>();
  testing_support::AddCases(*this);
  AddOwnCases();
  return run_->RunAll(kRunLimit);
}

DosboxSuite& TheSuite() {
  static DosboxSuite suite;
  return suite;
}

class KvasdornDosboxTest : public testing_support::DosCaseTest {
 protected:
  static const DosboxRun& Run() { return TheSuite().Run(); }
  static std::optional<std::string> File(std::string_view path) { return TheSuite().File(path); }
  static void ExpectScreen(std::string_view name, std::string_view shown) {
    TheSuite().ExpectScreen(name, shown);
  }
};

// The program runs under first fit and leaves the caller's strategy as it found it.
TEST_F(KvasdornDosboxTest, AllocationStrategyIsTheCallersAgain) {
  for (const auto& [name, strategy] :
       {std::pair{"LASTFIT", '\x02'}, std::pair{"BESTFIT", '\x01'}}) {
    EXPECT_EQ(File(std::string("C:\\") + name + "\\SB.BIN"), std::string("\0\0", 2)) << name;
    EXPECT_EQ(File(std::string("C:\\") + name + "\\SA.BIN"), std::string({strategy, '\0'})) << name;
  }
}

TEST_F(KvasdornDosboxTest, TypicalBoardEndsWithSix) {
  EXPECT_EQ(Run().Outcome("TYPICAL").status, "6");
}

class RedirectedCompleteRunTest : public KvasdornDosboxTest,
                                  public testing::WithParamInterface<RedirectedCompleteRun> {};

TEST_P(RedirectedCompleteRunTest, BlankBeforeRedirectionChangesNothing) {
  const RedirectedCompleteRun& redirected = GetParam();
  const std::string home = "C:\\" + redirected.name;
  const PosixOutcome posix = RunPosix(Board(kRedirectedDoor));
  const CaseOutcome outcome = Run().Outcome(redirected.name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(outcome.status, "5");
  EXPECT_EQ(File(home + "\\WORK\\CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(File(home + "\\ZELK\\CHAIN.TXT"), posix.door);
  if (redirected.to_file) {
    EXPECT_EQ(File(home + "\\OUT.TXT"), std::string(kDosboxCopied));
    ExpectScreen(redirected.name, "");
  } else {
    ExpectScreen(redirected.name, kDosboxCopied);
  }
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, RedirectedCompleteRunTest,
                         testing::ValuesIn(RedirectedCompleteRuns()),
                         ::kvasdorn::testing_support::RowName());

// DOSBox keeps no read-only attribute (after ATTRIB +R its COPY still replaces the
// file): the host's refusal to write the file is what it passes on to COPY.
TEST_F(KvasdornDosboxTest, ReadOnlyDoorFileIsNotReplaced) {
  if (!TheSuite().read_only()) GTEST_SKIP() << "this process cannot make a file read-only";
  const PosixOutcome posix = RunPosix(Board(kReadOnlyDoor));
  EXPECT_EQ(Run().Outcome("READONLY").status, std::to_string(posix.status));
  EXPECT_EQ(File("C:\\READONLY\\WORK\\CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(File("C:\\READONLY\\ZELK\\CHAIN.TXT"), kReadOnlyDoor);
  ExpectScreen("READONLY",
               "Copy failure : \\READONLY\\ZELK\\CHAIN.TXT.\r\n   0 File(s) copied.\r\n");
}

// DOS 1 has no exit status: the program ends with INT 20h, which the shell sees as 0.
TEST_F(KvasdornDosboxTest, DosOlderThanTwoIsRefused) {
  const CaseOutcome outcome = Run().Outcome("DOS1");
  EXPECT_EQ(outcome.status, "0");
  ExpectScreen("DOS1", FatalReport("QV: DOS 2.0 required", "XXXX"));
  testing_support::ExpectReportShape(outcome.screen.rows);
  EXPECT_EQ(TheSuite().Listing("C:\\DOS1\\WORK"), std::vector<std::string>{});
  EXPECT_EQ(File("C:\\DOS1\\ZELK\\CHAIN.TXT"), Door(33));
}

// The usage message at the cursor on the bottom row of 50: the whole screen scrolls up
// one row, so the mark on its second row is now on the first.
TEST_F(KvasdornDosboxTest, FiftyRowScreenScrollsWhole) {
  constexpr int kTallRows = 50;
  const PosixOutcome posix = RunPosix(NoParameter());
  EXPECT_EQ(Run().Outcome("TALL").status, std::to_string(posix.status));
  const std::optional<std::string> dump = File("C:\\TALL\\TALL.DMP");
  ASSERT_TRUE(dump);
  const ScreenDump shown = ParseScreenDump(*dump, kTallRows);
  std::string drawn = "U";
  for (int row = 0; row < kTallRows - 2; ++row) drawn += "\r\n";
  const ScreenDump expected = Teletype(drawn + posix.output, kTallRows);
  EXPECT_EQ(shown.rows, expected.rows);
  EXPECT_EQ(shown.cursor_row, kTallRows - 1);
  EXPECT_EQ(shown.cursor_column, 0);
}

}  // namespace
}  // namespace kvasdorn::dosbox

namespace kvasdorn::testing_support {
DosRunner& TheDosRunner() { return dosbox::TheSuite(); }
}  // namespace kvasdorn::testing_support
