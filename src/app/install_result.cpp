// Installing CHAIN.OUT over the door file through the command interpreter.
#include "app/install_result.h"

#include <array>
#include <string_view>

#include "app/copy_not_started.h"
#include "app/copy_room.h"
#include "app/option_letters.h"
#include "app/request_locations.h"
#include "process/run_command.h"
#include "process/termination.h"

namespace kvasdorn {
namespace {

constexpr std::string_view kCopyPrefix = "COPY CHAIN.OUT ";
constexpr std::uint16_t kUnknownSpeed = 9;

struct ExitCodeEntry {
  std::string_view prefix;
  std::uint16_t status;
};
constexpr std::array<ExitCodeEntry, 8> kExitCodeTable = {{{"192", 1},
                                                          {"384", 2},
                                                          {"576", 3},
                                                          {"960", 4},
                                                          {"480", 5},
                                                          {"240", 6},
                                                          {"120", 7},
                                                          {"300", 8}}};

}  // namespace

// The command carries the whole name: cutting it at a field's width would point COPY at
// some other file and leave the door file unfixed.
CopyCommand BuildCopyCommand(const DoorFiles& files) {
  static_assert(kCopyPrefix.size() + kInputFileNameWidth == kCopyCommandWidth);
  CopyCommand command;
  command.Append(kCopyPrefix);
  command.Append(files.input_file_name.UpToFirstZero());
  return command;
}

std::uint16_t SpeedExitStatus(const LineRecord& line) {
  const std::string_view first_three(reinterpret_cast<const char*>(line.data()), 3);
  for (const ExitCodeEntry& entry : kExitCodeTable) {
    if (first_three == entry.prefix) return entry.status;
  }
  return kUnknownSpeed;
}

void InstallResult(ProcessState& process, DoorFiles& files) {
  CloseFile(process, files.door_in, CloseKind::OrdinaryClose, locations::kCloseDoorIn);
  CloseFile(process, files.door_out, CloseKind::OrdinaryClose, locations::kCloseDoorOut);
  const CopyCommand command = BuildCopyCommand(files);
  StopUnlessCopyFits(process, files);
  ReportCopyNotStarted(process, RunCommand(process, command.UpToFirstZero(), locations::kRunCopy));
  const bool from_speed_line = OptionSet(process.options, kSpeedFromLineTwenty);
  process.return_code =
      SpeedExitStatus(from_speed_line ? files.speed_line_as_read : files.door_in.Record());
  StopProgram(process, locations::kStopAtEnd);
}

}  // namespace kvasdorn
