// The shared beginning of OpenInput and OpenOutput.
#include "records/open_steps.h"

#include "records/record_file_access.h"

namespace kvasdorn {
namespace {

// A file closed the ordinary way may be opened again; one in ClosedFinal is refused.
bool MayOpen(const RecordFile& file) {
  return !file.IsOpen() && file.State() != OpenState::ClosedFinal;
}

}  // namespace

FileStatus BeginOpen(ProcessState& process, RecordFile& file, ResolvedName& resolved) {
  if (!MayOpen(file)) return kStatusWrongState;
  RecordFileInternals& internals = RecordFileAccess::Of(file);
  // Done before the name or the block can fail, so the flag keeps a second attempt from entering
  // the file twice.
  if (!internals.registered) {
    process.file_registry.Enter(file);
    internals.registered = true;
  }
  const std::span<const char> field = file.NameField();
  const std::uint8_t current_drive = NamesDrive(field) ? 0 : process.dos.GetCurrentDrive();
  std::optional<ResolvedName> name = ResolveFileName(field, current_drive);
  if (!name) return kStatusBadName;
  // Taken last, so a bad name returns with no block to give back.
  if (!TakeBlock(process.dos, internals.block)) return kStatusNoMemory;
  resolved = std::move(*name);
  return kStatusSuccess;
}

FileStatus AbandonOpen(ProcessState& process, RecordFile& file, FileStatus status) {
  // The file's state is not touched here, so MayOpen still allows another attempt.
  GiveBackBlock(process.dos, RecordFileAccess::Of(file).block);
  return status;
}

}  // namespace kvasdorn
