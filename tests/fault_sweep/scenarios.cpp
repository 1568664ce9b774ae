// The sweep's boards and the run that records what the program did on one of them.
#include "fault_sweep/scenarios.h"

#include <memory>

#include "fault_sweep/run_calls.h"
#include "sim/sim_interpreter.h"
#include "support/door_text.h"

namespace kvasdorn::sweep {
namespace {

constexpr const char* kInterpreter = "C:\\COMMAND.COM";
constexpr const char* kBoardTail = " \\ZELK\\";
constexpr std::size_t kSpeedLineIndex = 19;
constexpr const char* kReplacedSpeed = "9600";

// A board whose door file holds `lines`; line 20 is a speed the pass replaces.
Scenario Board(const char* name, const std::vector<std::string>& lines,
               std::optional<std::string> old_chain_out, int clean_status) {
  return {name,
          testing_support::AsDosText(lines),
          std::move(old_chain_out),
          clean_status,
          testing_support::AsChainOut(testing_support::WithSpeed(lines, kReplacedSpeed)),
          ""};
}

// A board whose sysop types option letters: with S and T a 30-line door file runs whole.
Scenario WithLetters(Scenario scenario, std::string letters) {
  scenario.letters = std::move(letters);
  return scenario;
}

// Lines wide enough that blocks fill within the first 31 lines and after them, in the
// door file and in CHAIN.OUT alike.
std::vector<std::string> WideLines(int count, const std::string& last_line) {
  std::vector<std::string> lines = testing_support::DoorLines(count, "19200", last_line);
  for (std::size_t index = 0; index + 1 < lines.size(); ++index) {
    if (index != kSpeedLineIndex) lines[index] += " of the board, with room for a long name";
  }
  return lines;
}

}  // namespace

const std::map<std::string, std::string>& Bystanders() {
  static const std::map<std::string, std::string> files = {
      {"C:\\AUTOEXEC.BAT", "PATH C:\\DOS\r\n"},
      {"C:\\ZELK\\ZELK.CFG", "NODE 1\r\n"},
      {"C:\\WORK\\NOTES.TXT", "keep me\r\n"},
  };
  return files;
}

std::vector<Scenario> SweepScenarios() {
  using testing_support::DoorLines;
  return {
      Board("TypicalRun33Lines", DoorLines(33, "19200", "2400"), std::nullopt, 6),
      Board("ShortDoorFile30Lines", DoorLines(30, "19200", "2400"), std::nullopt, 0),
      Board("SeveralBlocks200Lines", WideLines(200, "38400"), std::nullopt, 2),
      Board("ExistingPlainChainOut", DoorLines(33, "19200", "1200"),
            std::string("old copy\r\nof the door file\r\n"), 7),
      WithLetters(Board("ThirtyLinesWithLettersST", DoorLines(30, "19200", "8N1"), std::nullopt, 1),
                  "ST"),
  };
}

std::string BoardTail(const Scenario& scenario) {
  return scenario.letters.empty() ? kBoardTail : "/" + scenario.letters + kBoardTail;
}

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

std::optional<std::string> BoardRun::ChainOut() const {
  const auto found = files_after.find(kChainOut);
  if (found == files_after.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> BoardRun::DoorFile() const {
  const auto found = files_after.find(kDoorFile);
  if (found == files_after.end()) return std::nullopt;
  return found->second;
}

BoardRun RunBoard(const Scenario& scenario, const FaultPlan* plan) {
  auto pc = std::make_unique<sim::SimulatedPc>();
  pc->SetEnvironment({"PATH=C:\\DOS", std::string("COMSPEC=") + kInterpreter});
  pc->Disk().SetCurrentDirectory('C', "\\WORK");
  for (const auto& [path, bytes] : Bystanders()) pc->Disk().AddFile(path, bytes);
  pc->Disk().AddFile(kDoorFile, scenario.door_text);
  if (scenario.old_chain_out) pc->Disk().AddFile(kChainOut, *scenario.old_chain_out);
  pc->SetCommandTail(BoardTail(scenario));

  BoardRun run;
  const sim::SimProgram interpreter = sim::CommandInterpreter();
  pc->InstallProgram(
      kInterpreter, [&run, interpreter](sim::SimulatedPc& machine, const sim::ExecRecord& exec) {
        ExecSnapshot snapshot{machine.Disk().File(kChainOut), machine.Disk().HandlesOn(kDoorFile)};
        snapshot.result = interpreter(machine, exec);
        run.exec = snapshot;
        return snapshot.result;
      });
  if (plan != nullptr) plan->ApplyTo(*pc);

  run.files_before = pc->Disk().Files();
  run.status = pc->RunProgram();
  run.calls = pc->Calls();
  run.standard_output = pc->Output(dos::kStandardOutput);
  run.standard_error = pc->Output(dos::kStandardError);
  run.files_after = pc->Disk().Files();
  for (const sim::Call& call : run.calls) {
    if (OpensForWriting(call)) run.write_targets.push_back(pc->Disk().FullPath(call.path).value);
  }
  run.open_handles = pc->Disk().OpenHandles();
  run.handles_on_door = pc->Disk().HandlesOn(kDoorFile);
  run.handles_on_chain_out = pc->Disk().HandlesOn(kChainOut);
  run.fault_reached = pc->FaultReached();
  run.traps_restored =
      pc->Vector(dos::kDivideErrorVector) == pc->OriginalVector(dos::kDivideErrorVector) &&
      pc->Vector(dos::kOverflowVector) == pc->OriginalVector(dos::kOverflowVector);
  return run;
}

}  // namespace kvasdorn::sweep
