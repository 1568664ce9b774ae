// The main procedure's fixed storage: the door file's name and the two record files.
#pragma once

#include <array>

#include "app/fixed_field.h"
#include "records/record_file.h"

namespace kvasdorn {

inline constexpr std::size_t kInputFileNameWidth = 80;
inline constexpr std::array<char, 9> kDoorOutName{'C', 'H', 'A', 'I', 'N', '.', 'O', 'U', 'T'};

struct DoorFiles {
  FixedField<kInputFileNameWidth> input_file_name;
  RecordFile door_in{input_file_name.Chars(), true};
  RecordFile door_out{kDoorOutName, true};
};

}  // namespace kvasdorn
