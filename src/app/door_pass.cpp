// The rewriting pass over the door file.
#include "app/door_pass.h"

#include <algorithm>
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
constexpr std::string_view kLocalLogonZero = "0";
constexpr std::string_view kLocalLogon = "KB";

LineRecord PaddedRecord(std::string_view value) {
  LineRecord record;
  record.fill(' ');
  std::copy(value.begin(), value.end(), record.begin());
  return record;
}

bool ReachedEndOfFile(CallStatus status, const RecordFile& file) {
  return status != kCallSucceeded && file.Status().IsEndOfFile();
}

// Only the columns the line reached need writing: the rest is padding, which the line
// format drops anyway.
void CopyRecord(ProcessState& process, DoorFiles& files, std::size_t length,
                RequestLocation where) {
  files.door_out.RecordToChange() = files.door_in.Record();
  WriteRecord(process, files.door_out, length, where);
}

[[noreturn]] void StopShortDoorFile(ProcessState& process, DoorFiles& files) {
  ShowText(process, "Reached end of Chain.txt.", true, locations::kShowEndReached);
  ShowText(process, " You need a newer version of ZELK", true, locations::kShowNewerVersion);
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
  if (OptionSet(options, kLocalLogonAsZero) && record == PaddedRecord(kLocalLogonZero)) {
    record = PaddedRecord(kLocalLogon);
    return;
  }
  const bool accepted =
      std::any_of(kAcceptedSpeeds.begin(), kAcceptedSpeeds.end(),
                  [&record](std::string_view speed) { return record == PaddedRecord(speed); });
  if (!accepted) record = PaddedRecord(kReplacementSpeed);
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
    CopyRecord(process, files, length, locations::kWriteFirstLines);
  }
  while (!ReachedEndOfFile(ReadNext(process, files.door_in, locations::kReadRemainingLines),
                           files.door_in)) {
    CopyRecord(process, files, files.door_in.LineLength(), locations::kWriteRemainingLines);
  }
}

}  // namespace kvasdorn
