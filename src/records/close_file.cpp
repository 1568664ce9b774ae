// Closing a record file: an output file gets its end mark and its last block first.
#include "records/block_output.h"
#include "records/finish_file_call.h"
#include "records/map_dos_error.h"
#include "records/record_file_access.h"

namespace kvasdorn {
namespace {

// A failed last write leaves the handle open: DOS closes it when the process ends. A
// host that reports write errors only at the close (a network disk) refuses the close:
// the file may then be incomplete, and is refused like any other call.
FileStatus FinishOutput(dos::Dos& dos, RecordFileInternals& internals) {
  FileStatus status = StoreBytes(dos, internals.handle, internals.block, {&kEndMark, 1});
  if (status == kStatusSuccess) status = WriteBlock(dos, internals.handle, internals.block);
  if (status == kStatusSuccess && dos.CloseFile(internals.handle) != 0) status = MapDosError(dos);
  return status;
}

FileStatus CloseTheFile(ProcessState& process, RecordFile& file, CloseKind kind) {
  if (!file.IsOpen()) return kStatusWrongState;
  RecordFileInternals& internals = RecordFileAccess::Of(file);
  const bool output = internals.state == OpenState::OpenForOutput;
  // Marked closed before anything can fail, so that the stop never closes it twice.
  internals.state =
      kind == CloseKind::FinalClose ? OpenState::ClosedFinal : OpenState::ClosedOrdinary;
  FileStatus status = kStatusSuccess;
  if (output) {
    status = FinishOutput(process.dos, internals);
  } else {
    process.dos.CloseFile(internals.handle);
  }
  GiveBackBlock(process.dos, internals.block);
  return status;
}

}  // namespace

CallStatus CloseFile(ProcessState& process, RecordFile& file, CloseKind kind,
                     RequestLocation where) {
  return FinishFileCall(process, file, CloseTheFile(process, file, kind), where);
}

}  // namespace kvasdorn
