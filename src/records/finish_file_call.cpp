// Which failures the caller sees and which end the program.
#include "records/finish_file_call.h"

#include <string_view>

#include "process/termination.h"
#include "records/record_file_access.h"

namespace kvasdorn {
namespace {

constexpr FileStatus kAlwaysFatal{{'2', '4'}};
constexpr char kFirstFatalClass = '3';
// The second characters by which a few statuses of the fatal classes come back anyway.
constexpr std::string_view kReturnedDetails = "ABC";

}  // namespace

bool EndsProgram(FileStatus status) {
  if (status == kAlwaysFatal) return true;
  return status.code[0] >= kFirstFatalClass &&
         kReturnedDetails.find(status.code[1]) == std::string_view::npos;
}

AbortMessageText AbortMessage(FileStatus status) {
  AbortMessageText message("QV: File status ");
  message.Append(status.View());
  message.Append(" on #");
  return message;
}

CallStatus FinishFileCall(ProcessState& process, RecordFile& file, FileStatus status,
                          RequestLocation where) {
  RecordFileAccess::Of(file).status = status;
  if (status.IsSuccess()) return kCallSucceeded;
  if (!file.AbortOnError() || !EndsProgram(status)) return kCallFailed;
  AbortProgram(process, AbortMessage(status).View(), &file, where);
}

}  // namespace kvasdorn
