// What the stop and the fatal report ask of a record file.
#include "records/record_file.h"

namespace kvasdorn {

bool RecordFile::IsOpen() const {
  return internals_.state == OpenState::OpenForInput ||
         internals_.state == OpenState::OpenForOutput;
}

void RecordFile::Close(ProcessState& process, CloseKind kind, RequestLocation where) {
  CloseFile(process, *this, kind, where);
}

std::optional<ShortNameText> RecordFile::ShortName() const {
  if (!internals_.name_parts) return std::nullopt;
  return ShortNameOf(*internals_.name_parts);
}

}  // namespace kvasdorn
