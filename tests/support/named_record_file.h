// Record files as the record-file tests declare them: a name field of their own and
// records filled from short texts.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "records/record_file.h"

namespace kvasdorn::testing_support {

// The text, then spaces up to the record's length.
inline LineRecord Padded(std::string_view text) {
  LineRecord record;
  record.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), kRecordLength), record.begin());
  return record;
}

// A record file with its own name field, as the main procedure declares its two: the
// name, then zero bytes up to the width.
struct NamedFile {
  explicit NamedFile(std::string_view name, bool abort_on_error = false, std::size_t width = 80,
                     LineEnds ends = LineEnds::Dos)
      : field(MakeField(name, width)), file(field, abort_on_error, ends) {}
  static std::string MakeField(std::string_view name, std::size_t width) {
    std::string text(std::max(width, name.size()), '\0');
    std::copy(name.begin(), name.end(), text.begin());
    return text;
  }
  std::string field;
  RecordFile file;
};

}  // namespace kvasdorn::testing_support
