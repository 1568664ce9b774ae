// Reading the next line of a file open for input.
#include "records/block_input.h"
#include "records/finish_file_call.h"
#include "records/line_reader.h"
#include "records/map_dos_error.h"
#include "records/record_file_access.h"

namespace kvasdorn {
namespace {

FileStatus ReadFromFile(ProcessState& process, RecordFile& file) {
  if (file.State() != OpenState::OpenForInput) return kStatusWrongState;
  RecordFileInternals& internals = RecordFileAccess::Of(file);
  // Built anew for each call: the place reached is kept in the block, so the next call goes on
  // from there.
  BlockInput input(process.dos, internals.handle, internals.block);
  const LineResult result = ReadLine(input, file.record);
  // Looked at before the result: a refused read shows ReadLine the end mark, so it would pass for
  // the end of the file or a complete line.
  if (internals.block.read_failed) return MapDosError(process.dos);
  return result == LineResult::EndOfFile ? kStatusEndOfFile : kStatusSuccess;
}

}  // namespace

CallStatus ReadNext(ProcessState& process, RecordFile& file, RequestLocation where) {
  return FinishFileCall(process, file, ReadFromFile(process, file), where);
}

}  // namespace kvasdorn
