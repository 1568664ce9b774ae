// The rewriting pass over the door file.
#include "app/door_pass.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/option_letters.h"
#include "app/request_locations.h"
#include "process/console.h"
#include "process/termination.h"

namespace kvasdorn {
namespace {

constexpr std::string_view kDoorFileName = "CHAIN.TXT";
constexpr std::array<std::string_view, 6> kAcceptedSpeeds = {"300",  "1200", "2400",
                                                             "4800", "9600", "KB"};
constexpr std::string_view kReplacementSpeed = "9600";
constexpr std::string_view kEndReached = "Reached end of Chain.txt.";
constexpr std::string_view kNewerVersion = " You need a newer version of ZELK";

void StorePadded(LineRecord& record, std::string_view value) {
  record.fill(' ');
  std::copy(value.begin(), value.end(), record.begin());
}

// Whether the record is `value` padded with blanks, looked at in place rather than beside
// a padded copy: the comparison then takes less code.
bool HoldsPadded(const LineRecord& record, std::string_view value) {
  for (std::size_t column = 0; column < record.size(); ++column) {
    const char expected = column < value.size() ? value[column] : ' ';
    if (record[column] != static_cast<std::uint8_t>(expected)) return false;
  }
  return true;
}

bool ReachedEndOfFile(CallStatus status, const RecordFile& file) {
  return status != kCallSucceeded && file.Status().IsEndOfFile();
}

[[noreturn]] void StopShortDoorFile(ProcessState& process, DoorFiles& files) {
  ShowText(process, kEndReached, true, locations::kShowEndReached);
  ShowText(process, kNewerVersion, true, locations::kShowNewerVersion);
  CloseFile(process, files.door_in, CloseKind::OrdinaryClose, locations::kCloseShortDoorIn);
  StopProgram(process, locations::kStopShort);
}

// The lines a door file must have for a run to go on.
int RequiredLines(const OptionLetters& options) {
  return OptionSet(options, kThirtyLinesSuffice) ? kThirtyLines : kCountedLines;
}

}  // namespace

void NameDoorFile(const ProgramParameter& parameter, FixedField<kInputFileNameWidth>& name) {
  name.Append(parameter.Text());
  name.Append(kDoorFileName);
  name.Append(std::string_view("\0", 1));
}

void FixSpeedLine(LineRecord& record, const OptionLetters& options) {
  if (OptionSet(options, kLocalLogonAsZero) && HoldsPadded(record, kLocalLogonZero)) {
    StorePadded(record, kLocalLogon);
    return;
  }
  for (const std::string_view speed : kAcceptedSpeeds) {
    if (HoldsPadded(record, speed)) return;
  }
  StorePadded(record, kReplacementSpeed);
}

void RewriteDoorFile(ProcessState& process, const ProgramParameter& parameter, DoorFiles& files) {
  NameDoorFile(parameter, files.input_file_name);
  OpenInput(process, files.door_in, locations::kOpenDoorIn);
  OpenOutput(process, files.door_out, locations::kOpenDoorOut);

  const int required_lines = RequiredLines(process.options);
  for (int line_number = 1; line_number <= kCountedLines; ++line_number) {
    const CallStatus read = ReadNext(process, files.door_in, locations::kReadFirstLines);
    if (ReachedEndOfFile(read, files.door_in)) {
      if (line_number > required_lines) return;  // the last line read stays in the record
      StopShortDoorFile(process, files);
    }
    std::size_t length = files.door_in.LineLength();
    if (line_number == kSpeedLine) {
      files.speed_line_as_read = files.door_in.Record();
      FixSpeedLine(files.door_in.RecordToChange(), process.options);
      length = kRecordLength;  // the fixed speed may be longer than what was read
    }
    // The door file's record goes out as CHAIN.OUT's own would, and only the columns the
    // line reached: the rest is padding, which the line format drops anyway.
    WriteRecordOf(process, files.door_out, files.door_in, length, locations::kWriteFirstLines);
  }
  CopyLinesToEnd(process, files.door_in, files.door_out, locations::kReadRemainingLines,
                 locations::kWriteRemainingLines);
}

}  // namespace kvasdorn
