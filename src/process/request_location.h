// The fixed number of each request site of the program's logic, shown in fatal reports.
#pragma once

#include <cstdint>

namespace kvasdorn {

struct RequestLocation {
  std::uint16_t offset = 0;
  friend bool operator==(const RequestLocation&, const RequestLocation&) = default;
};

}  // namespace kvasdorn
