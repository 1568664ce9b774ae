// Start-up, in the order DOS programs of this kind have always done it.
#include "app/start_up.h"

#include "app/door_check.h"
#include "app/request_locations.h"
#include "dos/fatal_end.h"
#include "process/console.h"
#include "process/termination.h"
#include "process/trap_handlers.h"

namespace kvasdorn {
namespace {

constexpr std::string_view kDosTooOld = KVASDORN_MESSAGE_PREFIX "DOS 2.0 required";

}  // namespace

ProgramParameter StartUp(ProcessState& process) {
  // The process's working state (ReturnCode 0, no option set) is that of a new
  // ProcessState: each run builds its own.
  SaveTraps(process);
  if (process.dos.GetVersion().major == 0) {
    AbortProgram(process, kDosTooOld, nullptr, locations::kStartUp);
  }
  // Refused, the program's block stays as large as it was: the blocks asked for later
  // (the record files', the interpreter's) then fail and say so on their own.
  static_cast<void>(process.dos.ResizeProgramBlock());
  std::span<const std::uint8_t> tail = process.dos.CommandTail();
  process.door_check = TakeCheckRequest(tail, process.options);
  const ProgramParameter parameter = FormProgramParameter(tail, process.options);
  // A shell's --help or --version ends the run here; a request for the check is none.
  if (!process.door_check) process.dos.AnswerQuery(parameter.Text());
  InstallTraps(process);
  TakeConsoleMemory(process, locations::kStartUp);
  return parameter;
}

}  // namespace kvasdorn
