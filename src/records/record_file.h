// A text file seen as a sequence of 76-character records: open, read, write, close.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "dos/dos.h"
#include "process/file_registry.h"
#include "process/process_state.h"
#include "process/request_location.h"
#include "records/block_buffer.h"
#include "records/file_name.h"
#include "records/file_status.h"
#include "records/line_record.h"

namespace kvasdorn {

enum class OpenState { NeverOpened, OpenForInput, OpenForOutput, ClosedOrdinary, ClosedFinal };
enum class PendingLineEnd { None, CarriageReturn };

// What the operations keep in a file from one call to the next.
struct RecordFileInternals {
  OpenState state = OpenState::NeverOpened;
  FileStatus status = kStatusSuccess;
  std::optional<NameParts> name_parts;
  dos::Handle handle = 0;
  BlockBuffer block;
  PendingLineEnd pending_line_end = PendingLineEnd::None;
  bool registered = false;
};

class RecordFile final : public RegisteredFile {
 public:
  // `name_field` is read at each open and must outlive the file.
  RecordFile(std::span<const char> name_field, bool abort_on_error)
      : name_field_(name_field), abort_on_error_(abort_on_error) {}
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  LineRecord record{};

  bool IsOpen() const override;
  void Close(ProcessState& process, CloseKind kind, RequestLocation where) override;
  std::optional<ShortNameText> ShortName() const override;

  std::span<const char> NameField() const { return name_field_; }
  bool AbortOnError() const { return abort_on_error_; }
  OpenState State() const { return internals_.state; }
  FileStatus Status() const { return internals_.status; }

 private:
  friend struct RecordFileAccess;  // the operations, in records/record_file_access.h

  std::span<const char> name_field_;
  bool abort_on_error_;
  RecordFileInternals internals_;
};

CallStatus OpenInput(ProcessState& process, RecordFile& file, RequestLocation where);
CallStatus OpenOutput(ProcessState& process, RecordFile& file, RequestLocation where);
CallStatus ReadNext(ProcessState& process, RecordFile& file, RequestLocation where);
// Writes the first `length` characters of the record as one line (more than 76 counts
// as 76).
CallStatus WriteRecord(ProcessState& process, RecordFile& file, std::size_t length,
                       RequestLocation where);
CallStatus CloseFile(ProcessState& process, RecordFile& file, CloseKind kind,
                     RequestLocation where);

}  // namespace kvasdorn
