// The main procedure's fixed storage: the door file's name, the two record files and
// line 20 as it was read.
#pragma once

#include <array>

#include "app/fixed_field.h"
#include "records/record_file.h"

namespace kvasdorn {

inline constexpr std::size_t kInputFileNameWidth = 80;
inline constexpr std::array<char, 9> kDoorOutName{'C', 'H', 'A', 'I', 'N', '.', 'O', 'U', 'T'};

struct DoorFiles {
  explicit DoorFiles(LineEnds line_ends = LineEnds::Dos)
      : door_in{input_file_name.Chars(), true, line_ends},
        door_out{kDoorOutName, true, line_ends} {}

  FixedField<kInputFileNameWidth> input_file_name;
  RecordFile door_in;
  RecordFile door_out;
  // Line 20 as the door file gave it, before the pass fixed the speed in it.
  LineRecord speed_line_as_read{};
};

}  // namespace kvasdorn
