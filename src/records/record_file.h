// A text file seen as a sequence of 76-character records: open, read, write, close.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "dos/dos.h"
#include "process/file_registry.h"
#include "process/process_state.h"
#include "process/request_location.h"
#include "records/file_status.h"
#include "records/line_record.h"

namespace kvasdorn {

inline constexpr std::size_t kBlockSize = 1024;

enum class OpenState { NeverOpened, OpenForInput, OpenForOutput, ClosedOrdinary, ClosedFinal };
enum class PendingLineEnd { None, CarriageReturn };

// Drive, name and extension as an open recorded them, each padded with spaces.
struct NameParts {
  std::uint8_t drive = 0;  // 1 is A:
  std::array<char, 8> name{};
  std::array<char, 3> extension{};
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
  std::optional<std::string> ShortName() const override;

  std::span<const char> NameField() const { return name_field_; }
  bool AbortOnError() const { return abort_on_error_; }
  OpenState State() const { return state_; }
  FileStatus Status() const { return status_; }

 private:
  friend struct RecordFileAccess;  // the operations in record_file.cpp and its parts

  std::span<const char> name_field_;
  bool abort_on_error_;
  OpenState state_ = OpenState::NeverOpened;
  FileStatus status_ = kStatusSuccess;
  std::optional<NameParts> name_parts_;
  dos::Handle handle_ = 0;
  dos::MemoryBlock block_;
  std::uint32_t block_position_ = 0;  // file position of the block's first byte
  std::size_t block_offset_ = 0;      // next byte within the block
  std::size_t block_valid_ = 0;       // input: bytes of the block read from the file
  PendingLineEnd pending_line_end_ = PendingLineEnd::None;
  bool registered_ = false;
};

CallStatus OpenInput(ProcessState& process, RecordFile& file, RequestLocation where);
CallStatus OpenOutput(ProcessState& process, RecordFile& file, RequestLocation where);
CallStatus ReadNext(ProcessState& process, RecordFile& file, RequestLocation where);
CallStatus WriteRecord(ProcessState& process, RecordFile& file, std::size_t length,
                       RequestLocation where);
CallStatus CloseFile(ProcessState& process, RecordFile& file, CloseKind kind,
                     RequestLocation where);

}  // namespace kvasdorn
