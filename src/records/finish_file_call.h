// The end of every record-file operation: the status goes into the file, and a failure
// either goes back to the caller or ends the program.
#pragma once

#include "process/bounded_text.h"
#include "process/process_state.h"
#include "process/request_location.h"
#include "records/file_status.h"
#include "records/record_file.h"

namespace kvasdorn {

// True for the statuses that end the program when the file aborts on errors.
bool EndsProgram(FileStatus status);

// "QV: File status 92 on #", the '#' standing for the file's short name.
using AbortMessageText = BoundedText<24>;
AbortMessageText AbortMessage(FileStatus status);

// Returns the call status, or does not return at all.
CallStatus FinishFileCall(ProcessState& process, RecordFile& file, FileStatus status,
                          RequestLocation where);

}  // namespace kvasdorn
