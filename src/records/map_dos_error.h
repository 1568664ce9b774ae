// Sorting a DOS refusal into the file status a record file reports.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "records/file_status.h"

namespace kvasdorn {

// The status for an extended error under DOS 3.0 or later.
FileStatus StatusOfExtendedError(std::uint16_t extended_error);

// Called right after the refused call: under DOS 3.0 and later DOS is asked for that
// call's extended error; DOS 2.x has none to give, and every refusal there is "92".
FileStatus MapDosError(dos::Dos& dos);

}  // namespace kvasdorn
