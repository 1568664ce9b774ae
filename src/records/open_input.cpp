// Opening a record file for reading: shared so that nobody writes it meanwhile, and
// refused when it is no text file.
#include <array>

#include "records/block_input.h"
#include "records/finish_file_call.h"
#include "records/map_dos_error.h"
#include "records/open_steps.h"
#include "records/record_file_access.h"

namespace kvasdorn {
namespace {

constexpr std::uint8_t kReadDenyWrite = 0x20;
constexpr std::uint8_t kReadCompatible = 0x00;  // DOS 2.x knows no sharing
constexpr std::uint8_t kFirstDosWithSharing = 3;
constexpr std::size_t kHeaderLength = 4;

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

FileStatus GiveUpOpenFile(ProcessState& process, RecordFile& file, dos::Handle handle,
                          FileStatus status) {
  process.dos.CloseFile(handle);
  return AbandonOpen(process, file, status);
}

FileStatus OpenForInput(ProcessState& process, RecordFile& file) {
  ResolvedName resolved;
  if (const FileStatus begun = BeginOpen(process, file, resolved); begun != kStatusSuccess) {
    return begun;
  }
  dos::Dos& dos = process.dos;
  RecordFileInternals& internals = RecordFileAccess::Of(file);
  const std::uint8_t access =
      dos.GetVersion().major >= kFirstDosWithSharing ? kReadDenyWrite : kReadCompatible;
  const dos::Outcome<dos::Handle> opened = dos.OpenFile(resolved.dos_path.View(), access);
  internals.name_parts = resolved.parts;
  if (opened.Failed()) return AbandonOpen(process, file, MapDosError(dos));

  // Names of this program always give disk files; the answer changes nothing.
  dos.GetDeviceInformation(opened.value);
  const Beginning beginning = ExamineBeginning(dos, opened.value);
  if (beginning == Beginning::Unreadable) {
    return GiveUpOpenFile(process, file, opened.value, MapDosError(dos));
  }
  if (beginning == Beginning::RecordHeader) {
    return GiveUpOpenFile(process, file, opened.value, kStatusBadName);
  }
  internals.block.read_failed = false;
  FillBlock(dos, opened.value, internals.block, 0);
  if (internals.block.read_failed) {
    return GiveUpOpenFile(process, file, opened.value, MapDosError(dos));
  }
  internals.handle = opened.value;
  internals.state = OpenState::OpenForInput;
  return kStatusSuccess;
}

}  // namespace

CallStatus OpenInput(ProcessState& process, RecordFile& file, RequestLocation where) {
  return FinishFileCall(process, file, OpenForInput(process, file), where);
}

}  // namespace kvasdorn
