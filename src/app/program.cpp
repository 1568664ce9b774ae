// The main procedure: start-up, the parameter check, the pass and the installing.
#include "app/program.h"

#include "app/door_check.h"
#include "app/door_files.h"
#include "app/door_pass.h"
#include "app/install_result.h"
#include "app/option_letters.h"
#include "app/request_locations.h"
#include "app/start_up.h"
#include "process/console.h"
#include "process/termination.h"

namespace kvasdorn {
namespace {

// The program's own spellings ("Paramater", "systax"), mistakes and all: callers' scripts
// match this text, so it stays as the program has always written it.
constexpr std::string_view kUsageMessage = "Invalid Paramater, systax is:  KVASDORN \\ZELK\\ ";
constexpr std::uint16_t kShortestParameter = 3;

}  // namespace

void RunProgram(ProcessState& process) {
  const ProgramParameter parameter = StartUp(process);
  if (parameter.Length() < kShortestParameter) {
    ShowText(process, kUsageMessage, true, locations::kShowUsage);
    StopProgram(process, locations::kStopAfterUsage);
  }
  if (process.door_check) CheckDoorFile(process, parameter);
  DoorFiles files(DoorLineEnds(process.options));
  RewriteDoorFile(process, parameter, files);
  InstallResult(process, files);
}

}  // namespace kvasdorn
