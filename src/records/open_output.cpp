// Opening a record file for writing: a new file, or an existing one emptied unless it
// looks like a file of another record organisation.
#include <array>

#include "records/finish_file_call.h"
#include "records/map_dos_error.h"
#include "records/open_steps.h"
#include "records/record_file_access.h"

namespace kvasdorn {
namespace {

constexpr std::uint8_t kReadDenyNone = 0x40;
constexpr std::uint8_t kReadCompatible = 0x00;  // DOS 2.x knows no sharing
constexpr std::uint8_t kFirstDosWithCreateNew = 3;
constexpr std::uint16_t kNormalAttributes = 0;
constexpr std::size_t kProbeLength = 2;

bool IsOrganisationLetter(std::uint8_t byte) { return byte >= 'A' && byte <= 'Z'; }

// An upper-case letter and the end mark begin a file of another organisation, which a
// text file must never overwrite.
bool HoldsOtherOrganisation(dos::Dos& dos, std::string_view path, std::uint8_t access) {
  const dos::Outcome<dos::Handle> opened = dos.OpenFile(path, access);
  if (opened.Failed()) return false;
  std::array<std::uint8_t, kProbeLength> probe{};
  const dos::Outcome<std::uint16_t> read = dos.ReadFile(opened.value, probe);
  dos.CloseFile(opened.value);
  return !read.Failed() && read.value == kProbeLength && IsOrganisationLetter(probe[0]) &&
         probe[1] == kEndMark;
}

FileStatus OpenForOutput(ProcessState& process, RecordFile& file) {
  ResolvedName resolved;
  if (const FileStatus begun = BeginOpen(process, file, resolved); begun != kStatusSuccess) {
    return begun;
  }
  dos::Dos& dos = process.dos;
  RecordFileInternals& internals = RecordFileAccess::Of(file);
  const bool has_create_new = dos.GetVersion().major >= kFirstDosWithCreateNew;
  dos::Outcome<dos::Handle> created;
  if (has_create_new) created = dos.CreateNewFile(resolved.dos_path.View(), kNormalAttributes);
  if (!has_create_new || created.Failed()) {
    const std::uint8_t probe_access = has_create_new ? kReadDenyNone : kReadCompatible;
    if (HoldsOtherOrganisation(dos, resolved.dos_path.View(), probe_access)) {
      internals.name_parts = resolved.parts;
      return AbandonOpen(process, file, kStatusProtectedFile);
    }
    created = dos.CreateFile(resolved.dos_path.View(), kNormalAttributes);
  }
  internals.name_parts = resolved.parts;
  if (created.Failed()) return AbandonOpen(process, file, MapDosError(dos));

  // Names of this program always give disk files; the answer changes nothing.
  dos.GetDeviceInformation(created.value);
  internals.handle = created.value;
  internals.block.handle_position = 0;  // a file DOS has just created is at its start
  internals.pending_line_end = PendingLineEnd::None;
  internals.state = OpenState::OpenForOutput;
  return kStatusSuccess;
}

}  // namespace

CallStatus OpenOutput(ProcessState& process, RecordFile& file, RequestLocation where) {
  return FinishFileCall(process, file, OpenForOutput(process, file), where);
}

}  // namespace kvasdorn
