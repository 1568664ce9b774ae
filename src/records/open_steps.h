// What both opens do before DOS is asked for the file, and after it refused.
#pragma once

#include "process/process_state.h"
#include "records/file_name.h"
#include "records/file_status.h"
#include "records/record_file.h"

namespace kvasdorn {

// The state check, the registration at the first attempt, the name and the block.
// Success leaves `resolved` filled and the block taken.
FileStatus BeginOpen(ProcessState& process, RecordFile& file, ResolvedName& resolved);

// Ends an open that DOS refused or that found a file it must not take: the status of
// that failure, the block given back, the file not open.
FileStatus AbandonOpen(ProcessState& process, RecordFile& file, FileStatus status);

}  // namespace kvasdorn
