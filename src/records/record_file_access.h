// The operations' way into a record file's internals; the main procedure never needs it.
#pragma once

#include "records/record_file.h"

namespace kvasdorn {

struct RecordFileAccess {
  static RecordFileInternals& Of(RecordFile& file) { return file.internals_; }
};

}  // namespace kvasdorn
