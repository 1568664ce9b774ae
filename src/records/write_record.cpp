// Writing one line to a file open for output.
#include "records/block_output.h"
#include "records/finish_file_call.h"
#include "records/line_writer.h"
#include "records/record_file_access.h"

namespace kvasdorn {
namespace {

FileStatus WriteToFile(ProcessState& process, RecordFile& file, std::size_t length) {
  if (file.State() != OpenState::OpenForOutput) return kStatusWrongState;
  RecordFileInternals& internals = RecordFileAccess::Of(file);
  const LineBytes line =
      FormatLine(file.record, length, internals.pending_line_end == PendingLineEnd::CarriageReturn);
  const FileStatus stored = StoreBytes(process.dos, internals.handle, internals.block, line.View());
  if (stored == kStatusSuccess) internals.pending_line_end = PendingLineEnd::CarriageReturn;
  return stored;
}

}  // namespace

CallStatus WriteRecord(ProcessState& process, RecordFile& file, std::size_t length,
                       RequestLocation where) {
  return FinishFileCall(process, file, WriteToFile(process, file, length), where);
}

}  // namespace kvasdorn
