// The shared DOS cases and how they are laid out on a machine.
#include "support/dos/dos_cases.h"

#include <stdexcept>

#include "support/door_text.h"
#include "support/host_files.h"

namespace kvasdorn::testing_support {
namespace {

constexpr std::string_view kEchoed = "One\r\nTwo\r\nThree\r\n";
// An existing CHAIN.OUT that the program must not overwrite ("9I").
constexpr std::string_view kProtectedChainOut = "X\x1A protected";

// A board whose parameter, drive and directory included, has `length` characters: long
// enough that an 80-character COPY command would have been cut, short enough for DOS's
// 63-character directories. Directories of 8 characters, as DOS allows.
CompleteRun LongParameterRun(std::size_t length) {
  CompleteRun run = Complete("LONG" + std::to_string(length), Door(33));
  std::string board = "C:\\" + run.name;
  std::size_t remaining = length - board.size() - 1;
  while (remaining > 9) {
    const std::size_t part = remaining - 9 == 1 ? 7 : 8;
    board += "\\" + std::string(part, 'D');
    remaining -= part + 1;
  }
  board += "\\" + std::string(remaining - 1, 'E');
  run.board = board;
  run.parameter = board + "\\";
  run.work = "C:\\" + run.name;
  if (run.parameter.size() != length) throw std::logic_error("no board of that length");
  return run;
}

std::vector<CompleteRun> SharedCompleteRuns() {
  std::vector<CompleteRun> runs = {Complete("TYPICAL")};
  CompleteRun relative = Complete("RELATIVE", Door(33, "2400", "9600"));
  relative.board = "C:\\RELATIVE\\BOARD";
  relative.work = "C:\\RELATIVE";
  relative.parameter = "BOARD\\";
  runs.push_back(relative);
  CompleteRun drive = Complete("DRIVE", Door(33));
  drive.board = std::string(1, TheDosRunner().OtherDrive()) + ":\\ZELK";
  drive.parameter = drive.board + "\\";
  runs.push_back(drive);
  for (const std::size_t length : {56, 60, 65}) runs.push_back(LongParameterRun(length));
  return runs;
}

void AddComplete(DosMachine& machine, const CompleteRun& run) {
  machine.Put(run.board + "\\CHAIN.TXT", run.door);
  machine.MakeDirectory(run.work);
  machine.Add({run.name, run.work, run.before,
               Kvasdorn(TheDosRunner(), run.parameter) + run.redirect, run.after});
}

// The board of a ShownRun: \NAME\ZELK\, there only when the run has a door file.
void AddShown(DosMachine& machine, const ShownRun& shown, std::string_view redirect) {
  const std::string home = "C:\\" + shown.name;
  if (shown.input.door) machine.Put(home + "\\ZELK\\CHAIN.TXT", *shown.input.door);
  if (shown.input.chain_out) machine.Put(home + "\\WORK\\CHAIN.OUT", *shown.input.chain_out);
  machine.MakeDirectory(home + "\\WORK");
  std::vector<std::string> echo_lines;
  for (std::string_view text = shown.echoed; !text.empty();) {
    const std::size_t end = text.find("\r\n");
    echo_lines.push_back("ECHO " + std::string(text.substr(0, end)));
    text.remove_prefix(end + 2);
  }
  const std::string parameter = shown.input.parameter ? home.substr(2) + "\\ZELK\\" : "";
  machine.Add({shown.name,
               home + "\\WORK",
               echo_lines,
               Kvasdorn(TheDosRunner(), parameter) + std::string(redirect),
               {}});
}

// A board in C:\NAME\ZELK, run from C:\NAME\WORK.
DosRun OnBoard(DosMachine& machine, const std::string& name, const std::string& door,
               const std::string& tail) {
  machine.Put("C:\\" + name + "\\ZELK\\CHAIN.TXT", door);
  machine.MakeDirectory("C:\\" + name + "\\WORK");
  return {name, "C:\\" + name + "\\WORK", {}, TheDosRunner().ProgramDirectory() + tail, {}};
}

std::string OtherBoardTail(const OtherBoardRun& other) {
  if (other.run.letters.empty()) return "KVASDORN.COM " + OtherBoardDirectory(other);
  if (other.joined) return "KVASDORN.COM/" + other.run.letters + " " + OtherBoardDirectory(other);
  return "KVASDORN.COM /" + other.run.letters + " " + OtherBoardDirectory(other);
}

}  // namespace

std::string SampleBoard() { return ReadFile(KVASDORN_SAMPLE_DIR "/board/CHAIN.TXT"); }

std::string Door(int lines, std::string speed, std::string last) {
  return AsDosText(DoorLines(lines, std::move(speed), std::move(last)));
}

std::string Kvasdorn(const DosRunner& runner, std::string_view parameter) {
  const std::string program = runner.ProgramDirectory() + "KVASDORN.COM";
  return parameter.empty() ? program : program + " " + std::string(parameter);
}

CompleteRun Complete(std::string name, std::string door) {
  const std::string board = "C:\\" + name + "\\ZELK";
  return {name, board,      "C:\\" + name + "\\WORK", door, board.substr(2) + "\\", {}, {},
          "",   Board(door)};
}

std::vector<CompleteRun> CompleteRuns() {
  std::vector<CompleteRun> runs = SharedCompleteRuns();
  for (CompleteRun& run : TheDosRunner().OwnCompleteRuns()) runs.push_back(std::move(run));
  return runs;
}

std::vector<ShownRun> ShownRuns() {
  return {{"USAGE", NoParameter(), ""},
          {"USAGEAT", NoParameter(), std::string(kEchoed)},
          {"SHORT", Board(Door(30)), ""},
          {"MISSING", Board(std::nullopt), ""},
          {"GUARD", WithChainOut(Door(33), std::string(kProtectedChainOut)), ""}};
}

std::vector<ShownRun> RedirectedRuns() {
  const std::string blank = TheDosRunner().KeepsBlankBeforeRedirection() ? " " : "";
  return {{"REDIRUSE", NoParameter(), ""},
          {"REDIRSHO", Board(Door(30), blank), ""},
          {"REDIRERR", Board(std::nullopt, blank), ""}};
}

std::vector<NoInterpreterRun> NoInterpreterRuns() {
  return {{"NOSPEC", "SET COMSPEC=", std::nullopt},
          {"BADSPEC", "SET COMSPEC=C:\\NOPE\\COMMAND.COM", "/KVASDORN-NO-SUCH-COMMAND.COM"}};
}

std::string NoInterpreterDoor() { return Door(33, "19200", "38400"); }

std::string OtherBoardDirectory(const OtherBoardRun& other) {
  return "\\" + other.name + "\\ZELK\\";
}

void AddCases(DosMachine& machine) {
  const DosRunner& runner = TheDosRunner();
  for (const CompleteRun& run : CompleteRuns()) AddComplete(machine, run);
  for (const ShownRun& shown : ShownRuns()) AddShown(machine, shown, "");
  for (const ShownRun& shown : RedirectedRuns()) {
    AddShown(machine, shown, " >C:\\" + shown.name + "\\OUT.TXT");
  }
  for (const NoInterpreterRun& none : NoInterpreterRuns()) {
    DosRun run = OnBoard(machine, none.name, NoInterpreterDoor(),
                         "KVASDORN.COM \\" + none.name + "\\ZELK\\");
    run.before = {none.comspec_line};
    run.after = {"SET COMSPEC=" + runner.Interpreter()};
    machine.Add(run);
  }
  machine.MakeDirectory("C:\\TRAP");
  machine.Add(
      {"TRAP", "C:\\TRAP", {}, runner.ProgramDirectory() + "TRAP.COM C:\\TRAP\\VD.BIN", {}});
}

void AddBoardCases(DosMachine& machine) {
  for (const OtherBoardRun& other : DosBoardRuns()) {
    machine.Add(OnBoard(machine, other.name, BoardFixture(other.run.board), OtherBoardTail(other)));
  }
  for (const CheckRun& check : DosCheckRuns()) {
    machine.Add(OnBoard(machine, check.name, BoardFixture(check.board),
                        "KVASDORN.COM" + DosCheckTail(check)));
  }
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const CompleteRun& run : CompleteRuns()) names.push_back(run.name);
  for (const ShownRun& shown : ShownRuns()) names.push_back(shown.name);
  for (const ShownRun& shown : RedirectedRuns()) names.push_back(shown.name);
  for (const NoInterpreterRun& none : NoInterpreterRuns()) names.push_back(none.name);
  names.push_back("TRAP");
  for (std::string& name : TheDosRunner().OwnCaseNames()) names.push_back(std::move(name));
  return names;
}

}  // namespace kvasdorn::testing_support
