// KVASDORN.COM on a real DOS kernel: the FreeDOS floppy booted under QEMU, every case of
// a boot in one batch file, a few boots side by side. The shared DOS cases
// (support/dos/dos_cases.h) through this runner, and the cases only a real kernel sets up:
// keyboard breaks, DOS's critical-error prompt, full disks, little memory, few files, the
// DOS versions of CONFIG.SYS, callers' environments and the door batch file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "dosbox/dosbox_screen.h"
#include "e2e/e2e_support.h"
#include "qemu/qemu_boot.h"
#include "support/board_fixtures.h"
#include "support/door_text.h"
#include "support/dos/dos_cases.h"
#include "support/posix_reference.h"
#include "support/row_name.h"

namespace kvasdorn::qemu {
namespace {

using dosbox::MaskOffset;
using testing_support::AsDosText;
using testing_support::Board;
using testing_support::Complete;
using testing_support::CompleteRun;
using testing_support::Door;
using testing_support::DoorLines;
using testing_support::DosOutcome;
using testing_support::DosRun;
using testing_support::FatalReport;
using testing_support::NoParameter;
using testing_support::PosixInput;
using testing_support::PosixOutcome;
using testing_support::RunPosix;
using testing_support::SampleBoard;

constexpr std::chrono::seconds kBootLimit{100};
// The previous caller's, which a run may empty and rewrite.
constexpr std::string_view kPreviousChainOut = "1\r\nPREVIOUS\r\n";
constexpr std::string_view kKvasdorn = "A:\\KVASDORN.COM";
const std::vector<std::string> kMainConfig = {"FILES=20", "BUFFERS=20",
                                              "SHELL=A:\\COMMAND.COM /E:8192 /P"};

std::string Kvasdorn(std::string_view parameter) {
  return parameter.empty() ? std::string(kKvasdorn)
                           : std::string(kKvasdorn) + " " + std::string(parameter);
}

// "C:\\A\\B" as a drive letter and the path on it, for the images.
char DriveOf(std::string_view path) { return path[0]; }
std::string OnDrive(std::string_view path) { return std::string(path.substr(3)); }

// About 4.6 KB of variables, then COMSPEC set anew: DOS puts it after all of them.
std::vector<std::string> LargeEnvironment() {
  std::vector<std::string> lines;
  for (int variable = 0; variable < 46; ++variable) {
    lines.push_back("SET FILL" + std::to_string(variable) + "=" + std::string(92, 'E'));
  }
  lines.push_back("SET COMSPEC=");
  lines.push_back("SET COMSPEC=A:\\COMMAND.COM");
  return lines;
}
std::vector<std::string> LargeEnvironmentUndone() {
  std::vector<std::string> lines;
  for (int variable = 0; variable < 46; ++variable) {
    lines.push_back("SET FILL" + std::to_string(variable) + "=");
  }
  return lines;
}

// DOS's allocation strategy as another program left it: best fit, last fit.
std::vector<std::pair<std::string, std::string>> StrategyRuns() {
  return {{"STRBEST", "1"}, {"STRLAST", "2"}};
}

// The complete runs only a real DOS kernel can set up, beside the shared ones: the
// caller's allocation strategy, a large environment, the door batch line redirected.
std::vector<CompleteRun> KernelCompleteRuns() {
  std::vector<CompleteRun> runs;
  for (const auto& [name, strategy] : StrategyRuns()) {
    CompleteRun run = Complete(name);
    run.before = {"A:\\STRATEGY.COM C:\\" + name + "\\BEFORE.BIN " + strategy};
    run.after = {"A:\\STRATEGY.COM C:\\" + name + "\\AFTER.BIN 0"};
    runs.push_back(run);
  }
  CompleteRun environment = Complete("BIGENV", Door(33, "", "4800"));
  environment.before = LargeEnvironment();
  environment.after = LargeEnvironmentUndone();
  runs.push_back(environment);
  // The door batch line as sysops write it: standard output to a file, with and without
  // the blank before the ">" (which a real DOS shell leaves in the command tail).
  CompleteRun blank = Complete("DOORLINE", Door(33, "", "9600"));
  blank.redirect = " >C:\\DOORLINE\\OUT.TXT";
  blank.posix.after_parameter = " ";
  CompleteRun tight = Complete("DOORTGHT", Door(33, "", "9600"));
  tight.redirect = ">C:\\DOORTGHT\\OUT.TXT";
  runs.push_back(blank);
  runs.push_back(tight);
  return runs;
}

const std::string kNoInterpreterDoor = testing_support::NoInterpreterDoor();
const std::string kBigDoor = Door(8000, "19200", "1200");

// A keyboard break typed ahead of the program or while it runs, with DOS's break check
// off or on.
struct BreakRun {
  std::string name;
  std::string key;  // QEMU's name for it
  bool ahead;
  bool break_on;
};

std::vector<BreakRun> BreakRuns() {
  std::vector<BreakRun> runs;
  for (const bool break_on : {false, true}) {
    for (const bool ahead : {true, false}) {
      // With BREAK ON DOS takes a key typed ahead at the next DOS call, which is the
      // EXEC of whatever starts the program: the key is the shell's, never the program's.
      if (break_on && ahead) continue;
      for (const std::string key : {"ctrl-c", "ctrl-pause"}) {
        const std::string name = std::string("BK") + (ahead ? "A" : "R") +
                                 (key == "ctrl-c" ? "C" : "B") + (break_on ? "ON" : "OFF");
        runs.push_back({name, key, ahead, break_on});
      }
    }
  }
  return runs;
}
constexpr std::chrono::milliseconds kWhileItRuns{150};

// DOS's critical-error prompt on the write-protected floppy, answered with `key` until
// the case ends.
struct PromptRun {
  std::string name;
  std::string key;
  bool board_protected;  // else the working directory is on the protected disk
};

std::vector<PromptRun> PromptRuns() {
  return {{"CEFAIL", "f", false},
          {"CEABORT", "a", false},
          {"CEIGNORE", "i", false},
          {"CEBOARD", "f", true}};
}
// The prompt forgets keys typed ahead of it: the first answer waits until it is surely up.
constexpr std::chrono::milliseconds kPromptUp{1000};
constexpr std::chrono::milliseconds kAnswerEvery{300};

// DOS versions the kernel reports when told to in CONFIG.SYS.
struct VersionRun {
  std::string name;
  std::string version;
};

std::vector<VersionRun> VersionRuns() {
  return {{"V1", "1.0"}, {"V2", "2.0"}, {"V330", "3.30"}, {"V5", "5.0"}};
}

// Callers the shell cannot play, made by ENVRUN: COPYCMD=/-Y nowhere, first, in the
// middle, last, or among about 30 KB of entries; COMSPEC names SEEN.COM, which writes down
// what it was started with and has the real interpreter make the COPY.
struct EnvironmentRun {
  std::string name;
  std::string mode;
};

std::vector<EnvironmentRun> EnvironmentRuns() {
  return {{"ENVNONE", "N"}, {"ENVFIRST", "F"}, {"ENVMID", "M"}, {"ENVLAST", "L"}, {"ENVBIG", "B"}};
}
const std::string kEnvironmentDoor = Door(33, "19200", "4800");

// Free memory for ENVRUN's program (KVASDORN), the 30 KB environment DOS copies for it and
// SEEN with DOS's copy for it again, but not for the program's own copy beside them: the
// EXEC with the copy fails for lack of memory. Measured: from 140 KiB to 150 KiB; below,
// SEEN finds no room even without the copy; above, the EXEC with it succeeds (and up to
// 160 KiB SEEN is loaded but has too little memory to run). The program's own memory moves
// the window.
constexpr int kTightKib = 145;

// Callers whose environment KVASDORN cannot search: a block that ends inside the value of
// its COMSPEC entry, and environment segment 0.
struct UnreadableEnvironmentRun {
  std::string name;
  std::string mode;
};

std::vector<UnreadableEnvironmentRun> UnreadableEnvironmentRuns() {
  return {{"ENVCUT", "C"}, {"ENVZERO", "Z"}};
}

// Test names say which row failed; the rows' bytes would say nothing.
void PrintTo(const BreakRun& row, std::ostream* out) { *out << row.name; }
void PrintTo(const PromptRun& row, std::ostream* out) { *out << row.name; }
void PrintTo(const VersionRun& row, std::ostream* out) { *out << row.name; }
void PrintTo(const EnvironmentRun& row, std::ostream* out) { *out << row.name; }
void PrintTo(const UnreadableEnvironmentRun& row, std::ostream* out) { *out << row.name; }

// The whole screen against what the bytes draw on a cleared one, offsets masked.
void ExpectScreen(const CaseOutcome& outcome, std::string_view shown, int row = 0) {
  ASSERT_TRUE(outcome.screen);
  const Screen& screen = *outcome.screen;
  Screen expected = Teletype(MaskOffset(std::string(shown)), screen.rows, screen.columns, row);
  std::vector<std::string> masked;
  for (const std::string& text : screen.text) masked.push_back(MaskOffset(text));
  EXPECT_EQ(masked, expected.text) << Shown(screen);
  EXPECT_EQ(screen.cursor_row, expected.cursor_row);
  EXPECT_EQ(screen.cursor_column, expected.cursor_column);
}

bool IsSpeedStatus(const std::string& status) {
  return status.size() == 1 && status[0] >= '1' && status[0] <= '9';
}

// What FreeCOM's COPY shows on the screen for the one file it copied to `board`.
std::string FreecomCopied(std::string_view board) {
  return "CHAIN.OUT => " + std::string(board) + "CHAIN.TXT\r\n\r\n";
}

// A boot as the shared cases see it: its drives by the names DOS gives them, its cases.
class BootMachine final : public testing_support::DosMachine {
 public:
  explicit BootMachine(QemuBoot& boot) : boot_(boot) {}

  void Put(std::string_view path, std::string_view bytes) override {
    boot_.Drive(DriveOf(path)).Put(OnDrive(path), bytes);
  }
  void MakeDirectory(std::string_view path) override {
    boot_.Drive(DriveOf(path)).MakeDirectory(OnDrive(path));
  }
  void Add(DosRun run) override {
    boot_.Add(Case(run.name, run.work, run.before, run.command, run.after));
  }
  std::optional<std::string> File(std::string_view path) const override {
    return boot_.Drive(DriveOf(path)).Get(OnDrive(path));
  }
  std::vector<std::string> Listing(std::string_view directory) const override {
    return boot_.Drive(DriveOf(directory)).List(OnDrive(directory));
  }
  DosOutcome Outcome(std::string_view name) const override {
    const CaseOutcome outcome = boot_.Outcome(name);
    return {outcome.status, outcome.screen ? outcome.screen->text : std::vector<std::string>{},
            outcome.vectors_before, outcome.vectors_after};
  }
  void ExpectScreen(std::string_view name, std::string_view shown) const override {
    qemu::ExpectScreen(boot_.Outcome(name), shown);
  }

 private:
  QemuBoot& boot_;
};

// The boots: the main one, one for each DOS version set in CONFIG.SYS, one with few
// files, one for the boards.
struct Suite final : testing_support::DosRunner {
  std::string ProgramDirectory() const override { return "A:\\"; }
  std::string Interpreter() const override { return "A:\\COMMAND.COM"; }
  char OtherDrive() const override { return 'A'; }
  bool KeepsBlankBeforeRedirection() const override { return true; }
  // FreeCOM's COPY writes nothing into a standard output redirected to a file.
  std::string Copied(std::string_view board, bool to_file) const override {
    return to_file ? "" : FreecomCopied(board);
  }
  std::vector<CompleteRun> OwnCompleteRuns() const override { return KernelCompleteRuns(); }
  std::vector<std::string> OwnCaseNames() const override;
  std::string WhyUnavailable() const override { return qemu::WhyUnavailable(); }
  std::string_view RequireVariable() const override { return "KVASDORN_REQUIRE_QEMU"; }
  std::string_view SystemName() const override { return "QEMU"; }
  std::string RunAll() override;
  testing_support::DosMachine& Machine(testing_support::CaseSet set) override {
    if (set == testing_support::CaseSet::kBoards) return *boards_machine;
    return *main_machine;
  }

  std::unique_ptr<QemuBoot> main;
  std::unique_ptr<BootMachine> main_machine;
  std::map<std::string, std::unique_ptr<QemuBoot>> versions;
  std::unique_ptr<QemuBoot> few_files;
  std::unique_ptr<QemuBoot> boards;
  std::unique_ptr<BootMachine> boards_machine;
  std::string door_batch;
};

Suite& TheSuite() {
  static Suite suite;
  return suite;
}

// A board in C:\NAME\ZELK, run from C:\NAME\WORK.
BootCase OnBoard(QemuBoot& boot, const std::string& name, const std::string& door) {
  boot.Drive('C').Put(name + "\\ZELK\\CHAIN.TXT", door);
  boot.Drive('C').MakeDirectory(name + "\\WORK");
  return Case(name, "C:\\" + name + "\\WORK", {}, Kvasdorn("\\" + name + "\\ZELK\\"));
}

// A door file that fills its clusters to the last byte and grows when line 20 gets its
// speed; the previous caller's CHAIN.OUT, one cluster longer, makes room for the new one.
// Short lines, as the program keeps them whole.
std::string ClusterFilling(std::uint32_t cluster_bytes) {
  constexpr std::size_t kPadLine = 40;
  std::vector<std::string> lines = DoorLines(33, "", "2400");
  const std::size_t target = (AsDosText(lines).size() / cluster_bytes + 2) * cluster_bytes;
  while (AsDosText(lines).size() < target) {
    const std::size_t missing = target - AsDosText(lines).size();
    const std::size_t length = missing > kPadLine + 2 ? kPadLine : missing - 2;
    lines.insert(lines.end() - 1, std::string(length, 'P'));
  }
  return AsDosText(lines);
}

// DOOR.BAT started where the door must not start: a node without its directory (CD
// would fail and KVASDORN run in C:\), or no interpreter to COPY with.
struct DoorNotStartedRun {
  std::string name;
  std::string node;
  bool node_directory;
  std::string comspec_line;  // empty: COMSPEC as the boot set it
  std::string shown;         // the batch file's line
};

std::vector<DoorNotStartedRun> DoorNotStartedRuns() {
  constexpr std::string_view kNoCopy =
      "COMSPEC names no interpreter to COPY with; the door is not started.";
  return {{"DOORNODI", "2", false, "", "Node 2 has no directory; the door is not started."},
          {"DOORNOCS", "3", true, "SET COMSPEC=", std::string(kNoCopy)},
          {"DOORMISS", "4", true, "SET COMSPEC=C:\\NONE\\COMMAND.COM", std::string(kNoCopy)}};
}

void PrintTo(const DoorNotStartedRun& row, std::ostream* out) { *out << row.name; }

// A door file of lines ended by CR alone, which CHAIN.OUT ends with CR LF: it grows by
// more than a sector, yet stays within the clusters it has.
std::string GrowingWithinItsClusters(std::uint32_t cluster_bytes) {
  constexpr std::size_t kSector = 512;
  const std::size_t growth = kSector + (cluster_bytes - kSector) / 2;
  constexpr std::size_t kLongestPad = 60;
  std::vector<std::string> lines = DoorLines(33, "", "2400");
  const auto sizes = [&lines] {
    std::size_t in = 0;
    for (const std::string& line : lines) in += line.size() + 1;
    // CR LF for each CR, 9600 on line 20, the end mark.
    return std::pair<std::size_t, std::size_t>{in, in + lines.size() + 4 + 1};
  };
  while (sizes().second - sizes().first < growth) lines.insert(lines.end() - 1, "P");
  const std::size_t clusters = (sizes().second + cluster_bytes - 1) / cluster_bytes;
  const std::size_t target = clusters * cluster_bytes - 8;
  for (std::size_t at = 33; sizes().second < target; at = at + 1 < lines.size() - 1 ? at + 1 : 33) {
    if (lines[at].size() < kLongestPad) lines[at] += 'P';
  }
  std::string door;
  for (const std::string& line : lines) door += line + "\r";
  return door;
}

void AddDoorBatch(Suite& suite, QemuBoot& boot) {
  suite.door_batch = testing_support::ReadFile(KVASDORN_EXAMPLES_DIR "/DOOR.BAT");
  FatImage& c = boot.Drive('C');
  c.Put("ZELK\\CHAIN.TXT", SampleBoard());
  c.MakeDirectory("ZELK\\NODE1");
  c.Put("KVASDORN\\KVASDORN.COM", testing_support::ReadFile(DosBuildDirectory() + "/KVASDORN.COM"));
  c.Put("DOORS\\DOOR.EXE", testing_support::ReadFile(DosBuildDirectory() + "/TAIL.COM"));
  c.Put("BATS\\DOOR.BAT", suite.door_batch);
  // Before the run that fixes the door file, so that theirs would find it unfixed.
  for (const DoorNotStartedRun& run : DoorNotStartedRuns()) {
    if (run.node_directory) c.MakeDirectory("ZELK\\NODE" + run.node);
    BootCase guarded = Case(run.name, "C:\\", {}, "CALL C:\\BATS\\DOOR.BAT " + run.node);
    if (!run.comspec_line.empty()) {
      guarded.before = {run.comspec_line};
      guarded.after = {"SET COMSPEC=A:\\COMMAND.COM"};
    }
    boot.Add(guarded);
  }
  boot.Add(Case("DOORBAT", "C:\\", {}, "CALL C:\\BATS\\DOOR.BAT 1", {}));
}

void PrepareMain(Suite& suite) {
  suite.main = std::make_unique<QemuBoot>(kMainConfig);
  QemuBoot& boot = *suite.main;
  AddDoorBatch(suite, boot);
  suite.main_machine = std::make_unique<BootMachine>(boot);
  testing_support::AddCases(*suite.main_machine);
  BootCase read_only = OnBoard(boot, "READONLY", Door(33));
  boot.Drive('C').MakeReadOnly("READONLY\\ZELK\\CHAIN.TXT");
  boot.Add(read_only);
  BootCase read_only_out = OnBoard(boot, "ROOUT", Door(33));
  boot.Drive('C').Put("ROOUT\\WORK\\CHAIN.OUT", kPreviousChainOut);
  boot.Drive('C').MakeReadOnly("ROOUT\\WORK\\CHAIN.OUT");
  boot.Add(read_only_out);
  BootCase divide = OnBoard(boot, "DIVCMD", Door(33));
  divide.before = {"SET COMSPEC=A:\\DIVIDE.COM"};
  divide.after = {"SET COMSPEC=A:\\COMMAND.COM"};
  boot.Add(divide);
  // After the interpreter's case: the system's handler may put another in its place.
  boot.Drive('C').MakeDirectory("DIVALONE");
  boot.Add(Case("DIVALONE", "C:\\DIVALONE", {}, "A:\\DIVIDE.COM", {}));
  boot.Drive('C').MakeDirectory("ROWS50");
  boot.Add(Case("ROWS50", "C:\\ROWS50", {"A:\\ROWS.COM 50 45"}, Kvasdorn(""), {"A:\\ROWS.COM 25"}));
  // FreeCOM expands %NAME% in the line it is given to run, the COPY's included.
  boot.Drive('C').Put("PERCENT\\%ZK%\\CHAIN.TXT", Door(33));
  boot.Drive('C').MakeDirectory("PERCENT\\OTHER");
  boot.Drive('C').MakeDirectory("PERCENT\\WORK");
  boot.Add(Case("PERCENT", "C:\\PERCENT\\WORK", {"SET ZK=OTHER"}, Kvasdorn("\\PERCENT\\%%ZK%%\\"),
                {"SET ZK="}));
  for (const PromptRun& prompt : PromptRuns()) {
    FatImage& protected_disk = boot.Drive('B');
    BootCase run = Case(prompt.name, "B:\\" + prompt.name, {}, "");
    // Fail for the prompts that DOS's buffers still bring up after an Abort.
    run.keys = Keys{{prompt.key}, {"f"}, kPromptUp, kAnswerEvery};
    if (prompt.key == "i") run.keys->again = {"i"};
    if (prompt.board_protected) {
      protected_disk.Put(prompt.name + "\\ZELK\\CHAIN.TXT", Door(33));
      boot.Drive('C').MakeDirectory(prompt.name);
      run.work = "C:\\" + prompt.name;
      run.command = Kvasdorn("B:\\" + prompt.name + "\\ZELK\\");
    } else {
      boot.Drive('C').Put(prompt.name + "\\ZELK\\CHAIN.TXT", Door(33));
      protected_disk.MakeDirectory(prompt.name);
      run.command = Kvasdorn("C:\\" + prompt.name + "\\ZELK\\");
    }
    boot.Add(run);
  }
  for (const BreakRun& key : BreakRuns()) {
    BootCase run = OnBoard(boot, key.name, kBigDoor);
    // Typed ahead, the break must not reach the shell before the program: the launcher
    // starts it once the key is there.
    if (key.ahead) {
      run.command = "A:\\LAUNCH.COM " + key.name + " W " + std::string(kKvasdorn) + " \\" +
                    key.name + "\\ZELK\\";
    }
    // No to FreeCOM's "Terminate batch file" when the break reaches it too.
    run.keys = Keys{
        {key.key}, {"n"}, key.ahead ? std::chrono::milliseconds{0} : kWhileItRuns, kAnswerEvery};
    // FreeDOS starts with BREAK ON.
    run.before = {key.break_on ? "BREAK ON" : "BREAK OFF"};
    run.after = {"BREAK ON"};
    boot.Add(run);
  }
  // D: holds the door file, and its working directory the previous caller's CHAIN.OUT;
  // the disk is full after that.
  FatImage& d = boot.Drive('D');
  const std::string filling = ClusterFilling(d.ClusterBytes());
  d.Put("ZELK\\CHAIN.TXT", filling);
  d.Put("WORK\\CHAIN.OUT", std::string(filling.size() + d.ClusterBytes(), 'O'));
  d.Fill("FILLER.BIN");
  boot.Add(Case("NOROOM", "D:\\WORK", {}, Kvasdorn("D:\\ZELK\\"), {}));
  FatImage& e = boot.Drive('E');
  e.MakeDirectory("WORK");
  e.Put("ROOM\\ZELK\\CHAIN.TXT", GrowingWithinItsClusters(e.ClusterBytes()));
  e.Fill("FILLER.BIN");
  boot.Drive('C').Put("FULL\\ZELK\\CHAIN.TXT", Door(33));
  boot.Add(Case("FULL", "E:\\WORK", {}, Kvasdorn("C:\\FULL\\ZELK\\"), {}));
  for (const EnvironmentRun& run : EnvironmentRuns()) {
    BootCase envrun = OnBoard(boot, run.name, kEnvironmentDoor);
    envrun.command = "A:\\ENVRUN.COM " + run.mode + " " + envrun.command;
    boot.Add(envrun);
  }
  BootCase tight = OnBoard(boot, "ENVTIGHT", kEnvironmentDoor);
  tight.command = "A:\\ENVRUN.COM T" + std::to_string(kTightKib) + " " + tight.command;
  boot.Add(tight);
  for (const UnreadableEnvironmentRun& run : UnreadableEnvironmentRuns()) {
    BootCase envrun = OnBoard(boot, run.name, kNoInterpreterDoor);
    envrun.command = "A:\\ENVRUN.COM " + run.mode + " " + envrun.command;
    boot.Add(envrun);
  }
  // The caller's last fit and INT 23h, as SEEN finds them run by the batch and as the
  // interpreter that COMSPEC names.
  BootCase lent = OnBoard(boot, "LENT", Door(33));
  lent.before = {"A:\\STRATEGY.COM C:\\LENT\\BEFORE.BIN 2", "A:\\SEEN.COM C:\\LENT\\CALLER.BIN",
                 "SET COMSPEC=A:\\SEEN.COM"};
  lent.after = {"SET COMSPEC=A:\\COMMAND.COM", "A:\\STRATEGY.COM C:\\LENT\\AFTER.BIN 0"};
  boot.Add(lent);
  // On the full E:, a door file that fills its clusters but for the bytes it grows by.
  boot.Drive('C').MakeDirectory("ROOM\\WORK");
  boot.Add(Case("ROOM", "C:\\ROOM\\WORK", {}, Kvasdorn("E:\\ROOM\\ZELK\\"), {}));
  // Last: what the tool takes stays taken until the machine stops.
  BootCase little = OnBoard(boot, "HOG", Door(33));
  little.before = {"A:\\HOG.COM 40"};
  boot.Add(little);
}

void PrepareVersions(Suite& suite) {
  for (const VersionRun& version : VersionRuns()) {
    std::vector<std::string> config = kMainConfig;
    config.push_back("VERSION=" + version.version);
    auto boot = std::make_unique<QemuBoot>(config);
    boot->Add(OnBoard(*boot, version.name, SampleBoard()));
    suite.versions[version.name] = std::move(boot);
  }
}

// FILES=5, the least the kernel takes, still leaves room for the program's two files:
// a resident tool holds all of DOS's handles but one. FreeCOM then cannot open itself for
// its messages and asks where they are: Enter goes on without them.
void PrepareFewFiles(Suite& suite) {
  suite.few_files = std::make_unique<QemuBoot>(
      std::vector<std::string>{"FILES=5", "BUFFERS=20", "SHELL=A:\\COMMAND.COM /P"});
  BootCase run = OnBoard(*suite.few_files, "FEWFILES", SampleBoard());
  run.before = {"A:\\HOG.COM 600 1"};
  run.keys = Keys{{"ret"}, {}, kPromptUp, kAnswerEvery};
  suite.few_files->Add(run);
}

// The door files of other boards with the letters of the shared table, and the door
// file's check of each, on a boot of their own.
void PrepareBoards(Suite& suite) {
  suite.boards = std::make_unique<QemuBoot>(kMainConfig);
  suite.boards_machine = std::make_unique<BootMachine>(*suite.boards);
  testing_support::AddBoardCases(*suite.boards_machine);
}

std::string RunBoots(Suite& suite) {
  std::vector<QemuBoot*> boots = {suite.main.get(), suite.few_files.get(), suite.boards.get()};
  for (auto& [name, boot] : suite.versions) boots.push_back(boot.get());
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::future<std::string>> runs;
  for (QemuBoot* boot : boots) {
    runs.push_back(std::async(std::launch::async, [boot] { return boot->RunAll(kBootLimit); }));
  }
  std::string failures;
  for (auto& run : runs) {
    const std::string failure = run.get();
    if (!failure.empty()) failures += failure + "\n";
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("QEMU boots took %.1f s\n", seconds);
  return failures;
}

std::string Suite::RunAll() {
  PrepareMain(*this);
  PrepareVersions(*this);
  PrepareFewFiles(*this);
  PrepareBoards(*this);
  return RunBoots(*this);
}

class KvasdornQemuTest : public testing_support::DosCaseTest {
 protected:
  static QemuBoot& MainBoot() { return *TheSuite().main; }
  static std::optional<std::string> File(std::string_view path) {
    return MainBoot().Drive(DriveOf(path)).Get(OnDrive(path));
  }
  static std::vector<std::string> Listing(std::string_view path) {
    return MainBoot().Drive(DriveOf(path)).List(OnDrive(path));
  }
};

TEST_F(KvasdornQemuTest, CallersAllocationStrategyIsLeftAsItWas) {
  for (const auto& [name, strategy] : StrategyRuns()) {
    const std::string left = std::string(1, static_cast<char>(std::stoi(strategy))) + '\0';
    EXPECT_EQ(File("C:\\" + name + "\\AFTER.BIN"), left) << name;
  }
}

// examples/DOOR.BAT as it is, with the program, the board and the door where it says.
TEST_F(KvasdornQemuTest, DoorBatchFileStartsTheDoorAtTheCallersSpeed) {
  const PosixOutcome posix = RunPosix(Board(SampleBoard()));
  ASSERT_EQ(posix.status, 6);
  EXPECT_EQ(File("C:\\ZELK\\CHAIN.TXT"), posix.door);
  EXPECT_EQ(File("C:\\ZELK\\NODE1\\CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(File("C:\\ZELK\\NODE1\\TAIL.TXT"), " 2400");
  ExpectScreen(MainBoot().Outcome("DOORBAT"), FreecomCopied("C:\\ZELK\\"));
}

class DoorNotStartedTest : public KvasdornQemuTest,
                           public testing::WithParamInterface<DoorNotStartedRun> {};

TEST_P(DoorNotStartedTest, DoorBatchFileStartsNeitherKvasdornNorTheDoor) {
  const DoorNotStartedRun& run = GetParam();
  const std::string node = "C:\\ZELK\\NODE" + run.node;
  for (const std::string& directory : {std::string("C:"), std::string("C:\\ZELK"), node}) {
    EXPECT_EQ(File(directory + "\\CHAIN.OUT"), std::nullopt) << directory;
    EXPECT_EQ(File(directory + "\\TAIL.TXT"), std::nullopt) << "the door ran in " << directory;
  }
  ExpectScreen(MainBoot().Outcome(run.name), run.shown + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, DoorNotStartedTest, testing::ValuesIn(DoorNotStartedRuns()),
                         ::kvasdorn::testing_support::RowName());

// The door batch file as shipped: CR LF after every line, and labels that MS-DOS's
// COMMAND.COM, which compares only their first 8 characters, tells apart as well.
TEST(DoorBatchFileText, LinesEndInCrLfAndLabelsDifferInTheirFirstEight) {
  const std::string batch = testing_support::ReadFile(KVASDORN_EXAMPLES_DIR "/DOOR.BAT");
  std::set<std::string> labels;
  for (std::size_t start = 0; start < batch.size();) {
    const std::size_t end = batch.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the last line has no line end";
    ASSERT_GT(end, start) << "a line feed without its carriage return";
    EXPECT_EQ(batch[end - 1], '\r') << batch.substr(start, end - start);
    const std::string line = batch.substr(start, end - 1 - start);
    if (line.starts_with(":")) {
      EXPECT_TRUE(labels.insert(line.substr(1, 8)).second) << line;
    }
    start = end + 1;
  }
  EXPECT_FALSE(labels.empty());
}

// DOS keeps the attribute: FreeCOM's COPY cannot replace the file, and says so.
TEST_F(KvasdornQemuTest, ReadOnlyDoorFileIsNotReplaced) {
  const PosixOutcome posix = RunPosix(Board(Door(33)));
  const CaseOutcome outcome = MainBoot().Outcome("READONLY");
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(File("C:\\READONLY\\WORK\\CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(File("C:\\READONLY\\ZELK\\CHAIN.TXT"), Door(33));
  ASSERT_TRUE(outcome.screen);
  EXPECT_EQ(Shown(*outcome.screen).find("1 file(s) copied"), std::string::npos)
      << Shown(*outcome.screen);
}

// Creating a file over a read-only one is refused with access denied.
TEST_F(KvasdornQemuTest, ReadOnlyChainOutStopsTheRun) {
  const CaseOutcome outcome = MainBoot().Outcome("ROOUT");
  EXPECT_EQ(outcome.status, "99");
  ExpectScreen(outcome, FatalReport("QV: File status 91 on C:CHAIN.OUT", "XXXX"));
  EXPECT_EQ(File("C:\\ROOUT\\WORK\\CHAIN.OUT"), kPreviousChainOut);
  EXPECT_EQ(File("C:\\ROOUT\\ZELK\\CHAIN.TXT"), Door(33));
}

// The interpreter's fault is the interpreter's: DOS reports it as it does for the same
// program run alone.
TEST_F(KvasdornQemuTest, InterpretersDivideErrorIsReportedByDos) {
  const CaseOutcome alone = MainBoot().Outcome("DIVALONE");
  const CaseOutcome outcome = MainBoot().Outcome("DIVCMD");
  ASSERT_TRUE(alone.screen && outcome.screen);
  EXPECT_EQ(Shown(*outcome.screen), Shown(*alone.screen));
  EXPECT_EQ(Shown(*outcome.screen).find("KVASDORN"), std::string::npos);
  EXPECT_EQ(File("C:\\DIVCMD\\ZELK\\CHAIN.TXT"), Door(33));
}

TEST_F(KvasdornQemuTest, UsageMessageFollowsTheCursorOnFiftyRows) {
  const PosixOutcome posix = RunPosix(NoParameter());
  const CaseOutcome outcome = MainBoot().Outcome("ROWS50");
  ASSERT_TRUE(outcome.screen);
  EXPECT_EQ(outcome.screen->rows, 50);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  ExpectScreen(outcome, posix.output, 45);
}

// The program passes the board's name on as it is; FreeCOM then expands %ZK% in the
// COPY line, so the copy lands in C:\PERCENT\OTHER.
TEST_F(KvasdornQemuTest, FreecomExpandsVariablesInTheCopyLine) {
  const PosixOutcome posix = RunPosix(Board(Door(33)));
  const CaseOutcome outcome = MainBoot().Outcome("PERCENT");
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(File("C:\\PERCENT\\WORK\\CHAIN.OUT"), posix.chain_out);
  EXPECT_EQ(File("C:\\PERCENT\\%ZK%\\CHAIN.TXT"), Door(33));
  EXPECT_EQ(File("C:\\PERCENT\\OTHER\\CHAIN.TXT"), posix.door);
}

class PromptTest : public KvasdornQemuTest, public testing::WithParamInterface<PromptRun> {};

// Whatever the answer, the door file stays whole. With the working directory on the
// protected disk it stays as it was and the status is no speed's, or (Ignore, where DOS's
// buffers stand in for the file) it is replaced by a whole corrected copy and the status
// is the speed's. With the board on it the COPY fails and the door file stays as it was;
// the program cannot know, and its status is the speed's.
TEST_P(PromptTest, DoorFileStaysWhole) {
  const PromptRun& prompt = GetParam();
  const CaseOutcome outcome = MainBoot().Outcome(prompt.name);
  ASSERT_TRUE(outcome.screen);
  const std::string shown = Shown(*outcome.screen);
  EXPECT_NE(shown.find("(A)bort"), std::string::npos) << shown;
  const PosixOutcome posix = RunPosix(Board(Door(33)));
  const std::string drive = prompt.board_protected ? "B:\\" : "C:\\";
  const std::optional<std::string> door = File(drive + prompt.name + "\\ZELK\\CHAIN.TXT");
  if (prompt.board_protected) {
    EXPECT_EQ(door, Door(33)) << shown;
    EXPECT_EQ(File("C:\\" + prompt.name + "\\CHAIN.OUT"), posix.chain_out);
    EXPECT_EQ(outcome.status, std::to_string(posix.status)) << shown;
  } else if (door == posix.door) {
    EXPECT_EQ(outcome.status, std::to_string(posix.status)) << shown;
  } else {
    EXPECT_EQ(door, Door(33)) << shown;
    EXPECT_FALSE(IsSpeedStatus(outcome.status)) << outcome.status << "\n" << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, PromptTest, testing::ValuesIn(PromptRuns()),
                         ::kvasdorn::testing_support::RowName());

// Fail when CHAIN.OUT is created: the program's report and status 99.
TEST_F(KvasdornQemuTest, FailedCreateIsReported) {
  const CaseOutcome outcome = MainBoot().Outcome("CEFAIL");
  EXPECT_EQ(outcome.status, "99");
  ASSERT_TRUE(outcome.screen);
  EXPECT_NE(Shown(*outcome.screen).find("QV: File status 97 on B:CHAIN.OUT"), std::string::npos)
      << Shown(*outcome.screen);
}

class BreakTest : public KvasdornQemuTest, public testing::WithParamInterface<BreakRun> {};

TEST_P(BreakTest, DoorFileStaysWholeAndNoSpeedStatus) {
  const BreakRun& key = GetParam();
  const CaseOutcome outcome = MainBoot().Outcome(key.name);
  ASSERT_TRUE(outcome.screen);
  if (!key.ahead) {
    EXPECT_TRUE(File("C:\\" + key.name + "\\WORK\\CHAIN.OUT")) << "the key came before the program";
  }
  EXPECT_EQ(File("C:\\" + key.name + "\\ZELK\\CHAIN.TXT"), kBigDoor) << Shown(*outcome.screen);
  EXPECT_EQ(Listing("C:\\" + key.name + "\\ZELK"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_FALSE(IsSpeedStatus(outcome.status)) << outcome.status << "\n" << Shown(*outcome.screen);
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakTest, testing::ValuesIn(BreakRuns()),
                         ::kvasdorn::testing_support::RowName());

// Room for CHAIN.OUT, none for the grown door file: no COPY is started.
TEST_F(KvasdornQemuTest, CopyThatCannotFitIsNotStarted) {
  const std::string filling = ClusterFilling(MainBoot().Drive('D').ClusterBytes());
  const PosixOutcome posix = RunPosix(Board(filling));
  const CaseOutcome outcome = MainBoot().Outcome("NOROOM");
  EXPECT_EQ(outcome.status, "99");
  EXPECT_EQ(File("D:\\ZELK\\CHAIN.TXT"), filling);
  EXPECT_EQ(File("D:\\WORK\\CHAIN.OUT"), posix.chain_out);
  ExpectScreen(outcome, FatalReport("QV: File status 34 on D:CHAIN.TXT", "XXXX"));
}

// Real DOS reports the short write on a full disk.
TEST_F(KvasdornQemuTest, FullDiskStopsTheRun) {
  const CaseOutcome outcome = MainBoot().Outcome("FULL");
  EXPECT_EQ(outcome.status, "99");
  EXPECT_EQ(File("C:\\FULL\\ZELK\\CHAIN.TXT"), Door(33));
  ExpectScreen(outcome, FatalReport("QV: File status 34 on E:CHAIN.OUT", "XXXX"));
}

TEST_F(KvasdornQemuTest, NearlyAllMemoryTakenEndsWithAReport) {
  const CaseOutcome outcome = MainBoot().Outcome("HOG");
  ASSERT_TRUE(outcome.screen);
  EXPECT_EQ(outcome.status, "99") << Shown(*outcome.screen);
  EXPECT_NE(Shown(*outcome.screen).find("QV: "), std::string::npos) << Shown(*outcome.screen);
  EXPECT_EQ(File("C:\\HOG\\ZELK\\CHAIN.TXT"), Door(33));
}

// One handle for two files: DOS refuses the second open (too many open files).
TEST_F(KvasdornQemuTest, TooFewFilesEndsWithAReport) {
  QemuBoot& boot = *TheSuite().few_files;
  const CaseOutcome outcome = boot.Outcome("FEWFILES");
  EXPECT_EQ(outcome.status, "99");
  ExpectScreen(outcome, FatalReport("QV: File status 91 on C:CHAIN.OUT", "XXXX"));
  EXPECT_EQ(boot.Drive('C').Get("FEWFILES\\ZELK\\CHAIN.TXT"), SampleBoard());
  EXPECT_EQ(outcome.vectors_after, outcome.vectors_before);
}

class VersionTest : public KvasdornQemuTest, public testing::WithParamInterface<VersionRun> {};

TEST_P(VersionTest, RunsAsOnEveryDos) {
  const VersionRun& version = GetParam();
  QemuBoot& boot = *TheSuite().versions.at(version.name);
  const PosixOutcome posix = RunPosix(Board(SampleBoard()));
  const CaseOutcome outcome = boot.Outcome(version.name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(boot.Drive('C').Get(version.name + "\\ZELK\\CHAIN.TXT"), posix.door);
  EXPECT_EQ(boot.Drive('C').Get(version.name + "\\WORK\\CHAIN.OUT"), posix.chain_out);
  ExpectScreen(outcome, FreecomCopied("\\" + version.name + "\\ZELK\\"));
  EXPECT_EQ(outcome.vectors_after, outcome.vectors_before);
}

INSTANTIATE_TEST_SUITE_P(Dos, VersionTest, testing::ValuesIn(VersionRuns()),
                         ::kvasdorn::testing_support::RowName());

// The entries of an environment block up to its empty entry.
std::vector<std::string> Entries(std::string_view block) {
  std::vector<std::string> entries;
  while (!block.empty() && block.front() != '\0') {
    const std::size_t end = block.find('\0');
    entries.emplace_back(block.substr(0, end));
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return entries;
}

// What SEEN wrote: the INT 23h handler, the allocation strategy, the environment.
struct Seen {
  std::string break_handler;
  int strategy = -1;
  std::vector<std::string> environment;
};

std::optional<Seen> SeenIn(const std::optional<std::string>& file) {
  constexpr std::size_t kHandlerAndStrategy = 6;
  if (!file || file->size() < kHandlerAndStrategy) return std::nullopt;
  return Seen{file->substr(0, 4),
              static_cast<unsigned char>((*file)[4]) | static_cast<unsigned char>((*file)[5]) << 8,
              Entries(std::string_view(*file).substr(kHandlerAndStrategy))};
}

// The caller's entries with COPYCMD=/Y in place of each COPYCMD entry, or after them all.
std::vector<std::string> Unasked(std::vector<std::string> entries) {
  bool replaced = false;
  for (std::string& entry : entries) {
    if (entry.starts_with("COPYCMD=")) {
      entry = "COPYCMD=/Y";
      replaced = true;
    }
  }
  if (!replaced) entries.push_back("COPYCMD=/Y");
  return entries;
}

class InterpreterEnvironmentTest : public KvasdornQemuTest,
                                   public testing::WithParamInterface<EnvironmentRun> {};

TEST_P(InterpreterEnvironmentTest, HoldsCopyCmdYesOnceAndTheCallersEntriesInOrder) {
  const EnvironmentRun& run = GetParam();
  const std::string work = "C:\\" + run.name + "\\WORK\\";
  const std::optional<std::string> caller_block = File(work + "CALLER.BIN");
  ASSERT_TRUE(caller_block);
  const std::vector<std::string> caller = Entries(*caller_block);
  const auto copy_command = std::find(caller.begin(), caller.end(), "COPYCMD=/-Y");
  const std::map<std::string, std::ptrdiff_t> expected_place = {
      {"N", -1},
      {"F", 0},
      {"M", 1},
      {"B", 151},
      {"L", static_cast<std::ptrdiff_t>(caller.size()) - 1}};
  EXPECT_EQ(copy_command == caller.end() ? -1 : copy_command - caller.begin(),
            expected_place.at(run.mode));
  if (run.mode == "B") {
    EXPECT_GT(caller_block->size(), 30000u);
  }
  const std::optional<Seen> seen = SeenIn(File(work + "SEEN.BIN"));
  ASSERT_TRUE(seen) << "the interpreter never ran";
  EXPECT_EQ(seen->environment, Unasked(caller));
  EXPECT_EQ(std::count(seen->environment.begin(), seen->environment.end(), "COPYCMD=/Y"), 1);
  const PosixOutcome posix = RunPosix(Board(kEnvironmentDoor));
  EXPECT_EQ(MainBoot().Outcome(run.name).status, std::to_string(posix.status));
  EXPECT_EQ(File("C:\\" + run.name + "\\ZELK\\CHAIN.TXT"), posix.door) << "replaced by COPY";
}

INSTANTIATE_TEST_SUITE_P(Callers, InterpreterEnvironmentTest, testing::ValuesIn(EnvironmentRuns()),
                         ::kvasdorn::testing_support::RowName());

// No room for the program's copy beside the interpreter: the interpreter still runs, with
// the caller's environment.
TEST_F(KvasdornQemuTest, ShortOfMemoryTheInterpreterGetsTheCallersEnvironment) {
  const std::optional<std::string> caller = File("C:\\ENVTIGHT\\WORK\\CALLER.BIN");
  ASSERT_TRUE(caller);
  const std::optional<Seen> seen = SeenIn(File("C:\\ENVTIGHT\\WORK\\SEEN.BIN"));
  ASSERT_TRUE(seen) << "the interpreter never ran: less than " << kTightKib << " KiB is too little";
  EXPECT_EQ(seen->environment, Entries(*caller))
      << "the copy fitted: " << kTightKib << " KiB is too much";
  EXPECT_TRUE(IsSpeedStatus(MainBoot().Outcome("ENVTIGHT").status));
}

class UnreadableEnvironmentTest : public KvasdornQemuTest,
                                  public testing::WithParamInterface<UnreadableEnvironmentRun> {};

TEST_P(UnreadableEnvironmentTest, NoComspecDoorFileStaysStatusFollowsLastLine) {
  const std::string& name = GetParam().name;
  PosixInput input = Board(kNoInterpreterDoor);
  input.comspec = false;
  const PosixOutcome posix = RunPosix(input);
  const CaseOutcome outcome = MainBoot().Outcome(name);
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(File("C:\\" + name + "\\ZELK\\CHAIN.TXT"), kNoInterpreterDoor);
  EXPECT_EQ(File("C:\\" + name + "\\WORK\\CHAIN.OUT"), posix.chain_out);
  ExpectScreen(outcome, posix.output + posix.error);
}

INSTANTIATE_TEST_SUITE_P(Callers, UnreadableEnvironmentTest,
                         testing::ValuesIn(UnreadableEnvironmentRuns()),
                         ::kvasdorn::testing_support::RowName());

// The interpreter's breaks and memory are the caller's, not the program's.
TEST_F(KvasdornQemuTest, InterpreterGetsTheCallersBreakHandlerAndStrategy) {
  const std::optional<Seen> caller = SeenIn(File("C:\\LENT\\CALLER.BIN"));
  const std::optional<Seen> seen = SeenIn(File("C:\\LENT\\WORK\\SEEN.BIN"));
  ASSERT_TRUE(caller && seen);
  constexpr int kLastFit = 2;
  EXPECT_EQ(caller->strategy, kLastFit);
  EXPECT_EQ(seen->strategy, kLastFit);
  EXPECT_EQ(seen->break_handler, caller->break_handler);
  const PosixOutcome posix = RunPosix(Board(Door(33)));
  EXPECT_EQ(MainBoot().Outcome("LENT").status, std::to_string(posix.status));
  EXPECT_EQ(File("C:\\LENT\\ZELK\\CHAIN.TXT"), posix.door);
}

// The door file keeps its clusters: a full disk has room enough for it, however many
// sectors it grows by.
TEST_F(KvasdornQemuTest, CopyThatStaysWithinItsClustersIsStarted) {
  constexpr std::size_t kSector = 512;
  const std::uint32_t cluster = MainBoot().Drive('E').ClusterBytes();
  ASSERT_GT(cluster, kSector) << "clusters of one sector cannot show it";
  const std::string door = GrowingWithinItsClusters(cluster);
  const PosixOutcome posix = RunPosix(Board(door));
  ASSERT_TRUE(posix.door);
  const auto units = [](std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit; };
  ASSERT_EQ(units(door.size(), cluster), units(posix.door->size(), cluster));
  ASSERT_GT(units(posix.door->size(), kSector), units(door.size(), kSector));
  const CaseOutcome outcome = MainBoot().Outcome("ROOM");
  EXPECT_EQ(outcome.status, std::to_string(posix.status));
  EXPECT_EQ(File("E:\\ROOM\\ZELK\\CHAIN.TXT"), posix.door);
}

std::vector<std::string> Suite::OwnCaseNames() const {
  std::vector<std::string> names;
  for (const PromptRun& prompt : PromptRuns()) names.push_back(prompt.name);
  for (const BreakRun& key : BreakRuns()) names.push_back(key.name);
  for (const EnvironmentRun& run : EnvironmentRuns()) names.push_back(run.name);
  for (const UnreadableEnvironmentRun& run : UnreadableEnvironmentRuns()) names.push_back(run.name);
  for (const char* name : {"DOORBAT", "READONLY", "ROOUT", "DIVCMD", "ROWS50", "PERCENT", "NOROOM",
                           "FULL", "ENVTIGHT", "LENT", "ROOM", "HOG"}) {
    names.push_back(name);
  }
  return names;
}

}  // namespace
}  // namespace kvasdorn::qemu

namespace kvasdorn::testing_support {
DosRunner& TheDosRunner() { return qemu::TheSuite(); }
}  // namespace kvasdorn::testing_support
