// A record file and its five operations. The bytes pass through one 1,024-byte block of
// DOS memory; the operations keep their state in the file, and each ends in FinishFileCall,
// which either gives the call's status back or, for a failure that ends the program, goes
// to AbortProgram, whose stop closes the record files still open.
#include "records/record_file.h"

#include <algorithm>
#include <array>

namespace kvasdorn {
namespace {

using Block = RecordFile::Block;

constexpr std::uint16_t kParagraphSize = 16;
constexpr std::uint16_t kBlockParagraphs = kBlockSize / kParagraphSize;
constexpr std::uint8_t kReadDenyWrite = dos::kReadAccess | dos::kDenyWrite;
constexpr std::uint8_t kReadDenyNone = dos::kReadAccess | dos::kDenyNone;
constexpr std::uint8_t kReadCompatible = dos::kReadAccess | dos::kCompatibility;
constexpr std::uint8_t kFirstDosWithSharing = 3;
constexpr std::uint8_t kFirstDosWithCreateNew = 3;
constexpr std::uint16_t kNormalAttributes = 0;
constexpr std::size_t kHeaderLength = 4;
constexpr std::size_t kProbeLength = 2;

// --- The block ---

// False when DOS has no memory for it.
bool TakeBlock(dos::Dos& dos, Block& block) {
  const dos::Outcome<dos::MemoryBlock> memory = dos.AllocateMemory(kBlockParagraphs);
  if (memory.Failed()) return false;
  block = Block{};
  block.memory = memory.value;
  block.taken = true;
  return true;
}

void GiveBackBlock(dos::Dos& dos, Block& block) {
  if (!block.taken) return;
  // What DOS answers is not looked at: the file is finished with either way.
  static_cast<void>(dos.FreeMemory(block.memory));
  block = Block{};
}

// Reads the block that begins at `position`. After a read DOS refuses the reader sees the
// end mark, and `read_failed` tells the operation that the file did not really end
// there: a door file cut short must never pass for a complete one.
void FillBlock(dos::Dos& dos, dos::Handle handle, Block& block, std::uint32_t position) {
  block.position = position;
  block.offset = 0;
  block.valid = 0;
  block.end_of_data = true;
  if (dos.SeekFile(handle, position).Failed()) {
    block.read_failed = true;
    return;
  }
  const dos::Outcome<std::uint16_t> read =
      dos.ReadFile(handle, block.memory.bytes.first(kBlockSize));
  if (read.Failed()) {
    block.read_failed = true;
    return;
  }
  block.valid = read.value;
  block.end_of_data = read.value == 0;
}

// The file's bytes as the line reader takes them: from the block, with the next block
// read from DOS when this one is used up.
class BlockInput final : public ByteSource {
 public:
  BlockInput(dos::Dos& dos, dos::Handle handle, Block& block)
      : dos_(dos), handle_(handle), block_(block) {}

  std::span<const std::uint8_t> Bytes() override {
    if (block_.offset >= block_.valid && !block_.end_of_data) {
      FillBlock(dos_, handle_, block_, block_.position + static_cast<std::uint32_t>(block_.valid));
    }
    return block_.memory.bytes.subspan(block_.offset, block_.valid - block_.offset);
  }
  void Take(std::size_t count) override { block_.offset += count; }

 private:
  dos::Dos& dos_;
  dos::Handle handle_;
  Block& block_;
};

// Writes the bytes stored so far at the block's file position: "34" when DOS wrote
// fewer than asked, a refusal's status from MapDosError.
FileStatus WriteBlock(dos::Dos& dos, dos::Handle handle, Block& block) {
  if (block.handle_position != block.position && dos.SeekFile(handle, block.position).Failed()) {
    block.handle_position.reset();
    return MapDosError(dos);
  }
  const dos::Outcome<std::uint16_t> written =
      dos.WriteFile(handle, block.memory.bytes.first(block.offset));
  if (written.Failed()) {
    block.handle_position.reset();
    return MapDosError(dos);
  }
  block.handle_position = block.position + written.value;
  return written.value < block.offset ? kStatusDiskFull : kStatusSuccess;
}

// Stores `bytes` into the block; a full block is written out first whenever another
// byte is to go in. Stops at the first failed write and gives its status.
FileStatus StoreBytes(dos::Dos& dos, dos::Handle handle, Block& block,
                      std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (block.offset == kBlockSize) {
      // A block that failed stays where it is, full, so a later store tries it again.
      const FileStatus written = WriteBlock(dos, handle, block);
      if (written != kStatusSuccess) return written;
      block.position += kBlockSize;
      block.offset = 0;
    }
    const std::size_t count = std::min(bytes.size(), kBlockSize - block.offset);
    CopyLineBytes(block.memory.bytes.data() + block.offset, bytes.data(), count);
    block.offset += count;
    bytes = bytes.subspan(count);
  }
  return kStatusSuccess;
}

// --- What the opens find on the disk ---

enum class Beginning { Text, RecordHeader, Unreadable };

// A file whose second byte is the end mark begins with the header of another record
// organisation. Whatever record length it names, this system reads only text.
Beginning ExamineBeginning(dos::Dos& dos, dos::Handle handle) {
  std::array<std::uint8_t, kHeaderLength> header{};
  if (dos.SeekFile(handle, 0).Failed()) return Beginning::Unreadable;
  const dos::Outcome<std::uint16_t> read = dos.ReadFile(handle, header);
  if (read.Failed()) return Beginning::Unreadable;
  const bool header_found = read.value == kHeaderLength && header[1] == kEndMark;
  return header_found ? Beginning::RecordHeader : Beginning::Text;
}

bool IsOrganisationLetter(std::uint8_t byte) { return byte >= 'A' && byte <= 'Z'; }

// An upper-case letter and the end mark begin a file of another organisation, which a
// text file must never overwrite.
bool HoldsOtherOrganisation(dos::Dos& dos, std::string_view path, std::uint8_t access) {
  const dos::Outcome<dos::Handle> opened = dos.OpenFile(path, access);
  if (opened.Failed()) return false;
  std::array<std::uint8_t, kProbeLength> probe{};
  const dos::Outcome<std::uint16_t> read = dos.ReadFile(opened.value, probe);
  static_cast<void>(dos.CloseFile(opened.value));  // only read: a refused close loses nothing
  return !read.Failed() && read.value == kProbeLength && IsOrganisationLetter(probe[0]) &&
         probe[1] == kEndMark;
}

// Ends an open that DOS refused or that found a file it must not take: the block given
// back, the file not open, the failure's status for the open to give.
FileStatus AbandonOpen(dos::Dos& dos, Block& block, FileStatus status) {
  GiveBackBlock(dos, block);
  return status;
}

FileStatus AbandonOpenFile(dos::Dos& dos, dos::Handle handle, Block& block, FileStatus status) {
  static_cast<void>(dos.CloseFile(handle));  // the open's own failure is the one to tell
  return AbandonOpen(dos, block, status);
}

}  // namespace

RecordFile::RecordFile(std::span<const char> name_field, bool abort_on_error, LineEnds line_ends)
    : name_field_(name_field), abort_on_error_(abort_on_error), line_ends_(line_ends) {}

// --- The work of the five operations ---

// What both opens do first: the state check, the registration at the first attempt, the
// name and the block. Then the file is opened as `open_for` says.
FileStatus RecordFile::StartReadingOrWriting(ProcessState& process, OpenState open_for) {
  if (IsOpen() || state_ == OpenState::ClosedFinal) return kStatusWrongState;
  if (!registered_) {
    process.file_registry.Enter(*this);
    registered_ = true;
  }
  const std::uint8_t current_drive = NamesDrive(name_field_) ? 0 : process.dos.GetCurrentDrive();
  const std::optional<ResolvedName> name = ResolveFileName(name_field_, current_drive);
  if (!name) return kStatusBadName;
  if (!TakeBlock(process.dos, block_)) return kStatusNoMemory;
  if (open_for == OpenState::OpenForInput) return StartReading(process.dos, *name);
  return StartWriting(process.dos, *name);
}

// Shared so that nobody writes the file meanwhile, and refused when it is no text file.
FileStatus RecordFile::StartReading(dos::Dos& dos, const ResolvedName& resolved) {
  const std::uint8_t access =
      dos.GetVersion().major >= kFirstDosWithSharing ? kReadDenyWrite : kReadCompatible;
  const dos::Outcome<dos::Handle> opened = dos.OpenFile(resolved.dos_path.View(), access);
  name_parts_ = resolved.parts;
  if (opened.Failed()) return AbandonOpen(dos, block_, MapDosError(dos));

  // Names of this program always give disk files; the answer changes nothing.
  static_cast<void>(dos.GetDeviceInformation(opened.value));
  const Beginning beginning = ExamineBeginning(dos, opened.value);
  if (beginning == Beginning::Unreadable) {
    return AbandonOpenFile(dos, opened.value, block_, MapDosError(dos));
  }
  if (beginning == Beginning::RecordHeader) {
    return AbandonOpenFile(dos, opened.value, block_, kStatusBadName);
  }
  // Only the room for the COPY is reckoned from it: a size DOS will not give is no
  // reason to stop.
  const dos::Outcome<std::uint32_t> end = dos.SeekFileEnd(opened.value);
  size_ = end.Failed() ? std::nullopt : std::optional(end.value);
  block_.read_failed = false;
  FillBlock(dos, opened.value, block_, 0);
  if (block_.read_failed) return AbandonOpenFile(dos, opened.value, block_, MapDosError(dos));
  handle_ = opened.value;
  state_ = OpenState::OpenForInput;
  return kStatusSuccess;
}

// A new file, or an existing one emptied unless it looks like a file of another record
// organisation.
FileStatus RecordFile::StartWriting(dos::Dos& dos, const ResolvedName& resolved) {
  const bool has_create_new = dos.GetVersion().major >= kFirstDosWithCreateNew;
  dos::Outcome<dos::Handle> created;
  if (has_create_new) created = dos.CreateNewFile(resolved.dos_path.View(), kNormalAttributes);
  if (!has_create_new || created.Failed()) {
    const std::uint8_t probe_access = has_create_new ? kReadDenyNone : kReadCompatible;
    if (HoldsOtherOrganisation(dos, resolved.dos_path.View(), probe_access)) {
      name_parts_ = resolved.parts;
      return AbandonOpen(dos, block_, kStatusProtectedFile);
    }
    created = dos.CreateFile(resolved.dos_path.View(), kNormalAttributes);
  }
  name_parts_ = resolved.parts;
  if (created.Failed()) return AbandonOpen(dos, block_, MapDosError(dos));

  // Names of this program always give disk files; the answer changes nothing.
  static_cast<void>(dos.GetDeviceInformation(created.value));
  handle_ = created.value;
  size_ = 0;
  block_.handle_position = 0;  // a file DOS has just created is at its start
  line_end_pending_ = false;
  state_ = OpenState::OpenForOutput;
  return kStatusSuccess;
}

inline FileStatus RecordFile::ReadIntoRecord(dos::Dos& dos) {
  if (state_ != OpenState::OpenForInput) return kStatusWrongState;
  BlockInput input(dos, handle_, block_);
  const LineResult result = ReadLine(input, record_, blank_from_, line_ends_);
  if (result == LineResult::Line) line_length_ = blank_from_;
  if (block_.read_failed) return MapDosError(dos);
  return result == LineResult::EndOfFile ? kStatusEndOfFile : kStatusSuccess;
}

inline FileStatus RecordFile::WriteFromRecord(dos::Dos& dos, const LineRecord& record,
                                              std::size_t length) {
  if (state_ != OpenState::OpenForOutput) return kStatusWrongState;
  FileStatus stored = kStatusSuccess;
  if (kBlockSize - block_.offset >= kMaxLineBytes) {
    // The line fits in the block, so no block is written for it: it goes straight in.
    block_.offset += FormatLineInto(block_.memory.bytes.data() + block_.offset, record, length,
                                    line_end_pending_, line_ends_);
  } else {
    const LineBytes line = FormatLine(record, length, line_end_pending_, line_ends_);
    stored = StoreBytes(dos, handle_, block_, line.View());
  }
  // An LF line end goes out with its line; DOS's waits for the next line's LF.
  if (stored == kStatusSuccess) line_end_pending_ = line_ends_ == LineEnds::Dos;
  return stored;
}

// An output file gets its end mark and its last block first; a file of LF line ends
// gets no end mark, as Unix's text files have none. A failed last write leaves the
// handle open: DOS closes it when the process ends. A host that reports write errors
// only at the close (a network disk) refuses the close: the file may then be incomplete,
// and is refused like any other call.
FileStatus RecordFile::FlushAndCloseOutput(dos::Dos& dos) {
  FileStatus status = kStatusSuccess;
  if (line_ends_ == LineEnds::Dos) status = StoreBytes(dos, handle_, block_, {&kEndMark, 1});
  // Only a file of LF line ends without a line has nothing left to write.
  if (status == kStatusSuccess && block_.offset > 0) status = WriteBlock(dos, handle_, block_);
  if (status == kStatusSuccess && dos.CloseFile(handle_) != 0) status = MapDosError(dos);
  return status;
}

FileStatus RecordFile::StopReadingOrWriting(dos::Dos& dos, CloseKind kind) {
  if (!IsOpen()) return kStatusWrongState;
  const bool output = state_ == OpenState::OpenForOutput;
  // Marked closed before anything can fail, so that the stop never closes it twice.
  state_ = kind == CloseKind::FinalClose ? OpenState::ClosedFinal : OpenState::ClosedOrdinary;
  FileStatus status = kStatusSuccess;
  if (output) {
    status = FlushAndCloseOutput(dos);
    size_ = block_.position + static_cast<std::uint32_t>(block_.offset);
  } else {
    static_cast<void>(dos.CloseFile(handle_));  // an input file's close loses nothing
  }
  GiveBackBlock(dos, block_);
  return status;
}

CallStatus FinishFailedFileCall(ProcessState& process, RecordFile& file, FileStatus status,
                                RequestLocation where) {
  if (!file.AbortOnError() || !EndsProgram(status)) return kCallFailed;
  AbortProgram(process, AbortMessage(status).View(), &file, where);
}

// --- What the stop and the fatal report ask of a record file ---

bool RecordFile::IsOpen() const {
  return state_ == OpenState::OpenForInput || state_ == OpenState::OpenForOutput;
}

void RecordFile::Close(ProcessState& process, CloseKind kind, RequestLocation where) {
  CloseFile(process, *this, kind, where);
}

std::optional<std::uint8_t> RecordFile::Drive() const {
  if (!name_parts_) return std::nullopt;
  return name_parts_->drive;
}

std::optional<ShortNameText> RecordFile::ShortName() const {
  if (!name_parts_) return std::nullopt;
  return ShortNameOf(*name_parts_);
}

// --- The operations as the program's logic calls them ---

CallStatus OpenInput(ProcessState& process, RecordFile& file, RequestLocation where) {
  return FinishFileCall(process, file, file.StartReadingOrWriting(process, OpenState::OpenForInput),
                        where);
}

CallStatus OpenOutput(ProcessState& process, RecordFile& file, RequestLocation where) {
  return FinishFileCall(process, file,
                        file.StartReadingOrWriting(process, OpenState::OpenForOutput), where);
}

CallStatus ReadNext(ProcessState& process, RecordFile& file, RequestLocation where) {
  return FinishFileCall(process, file, file.ReadIntoRecord(process.dos), where);
}

CallStatus WriteRecord(ProcessState& process, RecordFile& file, std::size_t length,
                       RequestLocation where) {
  return WriteRecordOf(process, file, file, length, where);
}

CallStatus WriteRecordOf(ProcessState& process, RecordFile& to, const RecordFile& from,
                         std::size_t length, RequestLocation where) {
  return FinishFileCall(process, to, to.WriteFromRecord(process.dos, from.record_, length), where);
}

CallStatus CloseFile(ProcessState& process, RecordFile& file, CloseKind kind,
                     RequestLocation where) {
  return FinishFileCall(process, file, file.StopReadingOrWriting(process.dos, kind), where);
}

void CopyLinesToEnd(ProcessState& process, RecordFile& from, RecordFile& to,
                    RequestLocation read_where, RequestLocation write_where) {
  for (;;) {
    const CallStatus read =
        FinishFileCall(process, from, from.ReadIntoRecord(process.dos), read_where);
    if (read != kCallSucceeded && from.status_.IsEndOfFile()) return;
    // `to`'s own record is left as it was: the line goes from `from`'s.
    FinishFileCall(process, to, to.WriteFromRecord(process.dos, from.record_, from.line_length_),
                   write_where);
  }
}

}  // namespace kvasdorn
