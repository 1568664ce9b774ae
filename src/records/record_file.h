// A text file seen as a sequence of 76-character records, with its five operations:
// open for input or output, read the next line, write a line, close; and those reads and
// writes in one loop, for copying the rest of one file into another. Every operation
// ends in FinishFileCall, where a failure either comes back to the caller or ends the
// program; that stop then closes every record file still open, through the registry of
// process/termination.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "dos/dos.h"
#include "process/process_state.h"
#include "process/request_location.h"
#include "process/termination.h"
#include "records/file_name.h"
#include "records/file_status.h"
#include "records/line_format.h"

namespace kvasdorn {

enum class OpenState { NeverOpened, OpenForInput, OpenForOutput, ClosedOrdinary, ClosedFinal };

inline constexpr std::size_t kBlockSize = 1024;

class RecordFile final : public RegisteredFile {
 public:
  // `name_field` is read at each open and must outlive the file.
  // Out of line, at the link too: each file's members take more code to set up than a
  // call.
  [[gnu::noinline]] RecordFile(std::span<const char> name_field, bool abort_on_error,
                               LineEnds line_ends = LineEnds::Dos);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // After a read: the line, then spaces up to 76.
  const LineRecord& Record() const { return record_; }
  // The record to fill before a write, or to change after a read. The reader then no
  // longer knows where the spaces begin, and blanks all of the record past the next line.
  LineRecord& RecordToChange() {
    blank_from_ = kRecordLength;
    return record_;
  }

  bool IsOpen() const override;
  void Close(ProcessState& process, CloseKind kind, RequestLocation where) override;
  std::optional<ShortNameText> ShortName() const override;

  std::span<const char> NameField() const { return name_field_; }
  bool AbortOnError() const { return abort_on_error_; }
  LineEnds Ends() const { return line_ends_; }
  OpenState State() const { return state_; }
  FileStatus Status() const { return status_; }
  // The columns the last line read reached; the record is padding after them.
  std::size_t LineLength() const { return line_length_; }
  // In bytes: an input file's as DOS gave it at the open, an output file's as the program
  // wrote it up to its close. Empty when DOS would not tell, or nothing is known yet.
  std::optional<std::uint32_t> Size() const { return size_; }
  // The drive the name parts recorded at the last open (1 is A:), once there are any.
  std::optional<std::uint8_t> Drive() const;

  // The 1,024-byte block through which the file's bytes pass, taken from DOS memory at
  // open and given back at close.
  struct Block {
    dos::MemoryBlock memory;
    bool taken = false;
    std::uint32_t position = 0;  // file position of the block's first byte
    std::size_t offset = 0;      // next byte within the block
    std::size_t valid = 0;       // input: bytes of the block read from the file
    bool end_of_data = false;    // input: DOS had no further bytes to give
    bool read_failed = false;    // input: DOS refused a seek or read of the file
    // Output: where DOS's file position for the handle stands, while it is known, so
    // that a block that begins there is written without a seek. Unknown after a
    // refused call.
    std::optional<std::uint32_t> handle_position;
  };

 private:
  // The five operations do their work in the members below; their common end records
  // the status.
  friend CallStatus OpenInput(ProcessState& process, RecordFile& file, RequestLocation where);
  friend CallStatus OpenOutput(ProcessState& process, RecordFile& file, RequestLocation where);
  friend CallStatus ReadNext(ProcessState& process, RecordFile& file, RequestLocation where);
  friend CallStatus WriteRecordOf(ProcessState& process, RecordFile& to, const RecordFile& from,
                                  std::size_t length, RequestLocation where);
  friend CallStatus CloseFile(ProcessState& process, RecordFile& file, CloseKind kind,
                              RequestLocation where);
  friend void CopyLinesToEnd(ProcessState& process, RecordFile& from, RecordFile& to,
                             RequestLocation read_where, RequestLocation write_where);
  friend CallStatus FinishFileCall(ProcessState& process, RecordFile& file, FileStatus status,
                                   RequestLocation where);

  // Each gives the status that its operation ends with; `open_for` is OpenForInput or
  // OpenForOutput.
  FileStatus StartReadingOrWriting(ProcessState& process, OpenState open_for);
  FileStatus ReadIntoRecord(dos::Dos& dos);
  FileStatus WriteFromRecord(dos::Dos& dos, const LineRecord& record, std::size_t length);
  FileStatus StopReadingOrWriting(dos::Dos& dos, CloseKind kind);
  // Steps of those.
  FileStatus StartReading(dos::Dos& dos, const ResolvedName& resolved);
  FileStatus StartWriting(dos::Dos& dos, const ResolvedName& resolved);
  FileStatus FlushAndCloseOutput(dos::Dos& dos);

  std::span<const char> name_field_;
  bool abort_on_error_;
  LineEnds line_ends_;
  OpenState state_ = OpenState::NeverOpened;
  FileStatus status_ = kStatusSuccess;
  std::optional<NameParts> name_parts_;
  dos::Handle handle_ = 0;
  Block block_;
  LineRecord record_{};
  std::size_t line_length_ = kRecordLength;
  std::size_t blank_from_ = kRecordLength;  // the record holds only spaces from here on
  std::optional<std::uint32_t> size_;
  bool line_end_pending_ = false;  // the last line written still waits for its LF
  bool registered_ = false;
};

CallStatus OpenInput(ProcessState& process, RecordFile& file, RequestLocation where);
CallStatus OpenOutput(ProcessState& process, RecordFile& file, RequestLocation where);
CallStatus ReadNext(ProcessState& process, RecordFile& file, RequestLocation where);
// Writes the first `length` characters of the record as one line (more than 76 counts
// as 76).
CallStatus WriteRecord(ProcessState& process, RecordFile& file, std::size_t length,
                       RequestLocation where);
// WriteRecord on `to` with `from`'s record in place of its own, which stays as it was: a
// line handed on from one file to the other costs no copy of its record.
CallStatus WriteRecordOf(ProcessState& process, RecordFile& to, const RecordFile& from,
                         std::size_t length, RequestLocation where);
CallStatus CloseFile(ProcessState& process, RecordFile& file, CloseKind kind,
                     RequestLocation where);
// ReadNext on `from` until it reaches the end of the file, each line it gives written to
// `to` as WriteRecord would write it, at the columns the line reached; every call ends as
// that operation's own would. One call for all the lines, which are mostly a few bytes:
// two calls apiece and a copy of each record weigh more than the line.
void CopyLinesToEnd(ProcessState& process, RecordFile& from, RecordFile& to,
                    RequestLocation read_where, RequestLocation write_where);

// A failure's end: it comes back to the caller or, when the file aborts on errors and
// the status ends the program, goes to AbortProgram.
CallStatus FinishFailedFileCall(ProcessState& process, RecordFile& file, FileStatus status,
                                RequestLocation where);

// The end of every operation: the status goes into the file. Returns the call status, or
// does not return at all. Here, so that a line's calls cost no call of their own to end.
inline CallStatus FinishFileCall(ProcessState& process, RecordFile& file, FileStatus status,
                                 RequestLocation where) {
  file.status_ = status;
  if (status.IsSuccess()) return kCallSucceeded;
  return FinishFailedFileCall(process, file, status, where);
}

}  // namespace kvasdorn
