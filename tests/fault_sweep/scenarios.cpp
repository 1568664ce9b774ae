// The sweep's boards and the run that records what the program did on one of them.
#include "fault_sweep/scenarios.h"

#include <memory>

#include "sim/sim_interpreter.h"

namespace kvasdorn::sweep {
namespace {

constexpr const char* kInterpreter = "C:\\COMMAND.COM";
constexpr const char* kBoardTail = " \\ZELK\\";
constexpr int kSpeedLine = 20;

// Files beside the door file and elsewhere on the disk that no run may touch.
const std::map<std::string, std::string>& Bystanders() {
  static const std::map<std::string, std::string> files = {
      {"C:\\AUTOEXEC.BAT", "PATH C:\\DOS\r\n"},
      {"C:\\ZELK\\ZELK.CFG", "NODE 1\r\n"},
      {"C:\\WORK\\NOTES.TXT", "keep me\r\n"},
  };
  return files;
}

// `count` lines as DOS text; line 20 a speed the pass must replace.
std::string DoorText(int count, const std::string& body, const std::string& last_line) {
  std::string text;
  for (int number = 1; number <= count; ++number) {
    std::string line = body + std::to_string(number);
    if (number == kSpeedLine) line = "19200";
    if (number == count) line = last_line;
    text += line + "\r\n";
  }
  return text;
}

bool OpensForWriting(const sim::Call& call) {
  if (call.service == sim::Service::CreateFile || call.service == sim::Service::CreateNewFile) {
    return true;
  }
  const std::uint8_t mode = call.argument & sim::kAccessModeMask;
  return call.service == sim::Service::OpenFile &&
         (mode == sim::kWriteAccess || mode == sim::kReadWriteAccess);
}

}  // namespace

std::vector<Scenario> SweepScenarios() {
  // Lines of the long board are wide enough that blocks fill within the first 31 lines
  // and after them, in the door file and in CHAIN.OUT alike.
  const std::string wide_line = "NODE 1      SYSOP OF THE ZELK BOARD   LINE ";
  return {
      {"TypicalRun33Lines", DoorText(33, "LINE", "2400"), std::nullopt, 6},
      {"ShortDoorFile30Lines", DoorText(30, "LINE", "2400"), std::nullopt, 0},
      {"SeveralBlocks200Lines", DoorText(200, wide_line, "38400"), std::nullopt, 2},
      {"ExistingPlainChainOut", DoorText(33, "LINE", "1200"),
       std::string("old copy\r\nof the door file\r\n"), 7},
  };
}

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
  pc->SetCommandTail(kBoardTail);

  BoardRun run;
  const sim::SimProgram interpreter = sim::CommandInterpreter();
  pc->InstallProgram(kInterpreter, [&run, interpreter](sim::SimulatedPc& machine,
                                                       const sim::ExecRecord& exec) {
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
  run.traps_restored = pc->Vector(kDivideErrorVector) == pc->OriginalVector(kDivideErrorVector) &&
                       pc->Vector(kOverflowVector) == pc->OriginalVector(kOverflowVector);
  return run;
}

}  // namespace kvasdorn::sweep
