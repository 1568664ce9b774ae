// The rows of a parameterised table show as their name: in a test's own name, in the
// ctest listing and in a failure's "GetParam() =" line, instead of the row's raw bytes.
// A test file takes the printer with `using testing_support::PrintTo;` inside the
// namespace that holds its rows, where GoogleTest's lookup finds it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace kvasdorn::testing_support {

template <typename Row>
concept NamedRow = requires(const Row& row) {
  std::string_view(row.name);
};

// More constrained than GoogleTest's own PrintTo for any T, so it wins for named rows.
template <typename Row>
requires NamedRow<Row>
void PrintTo(const Row& row, std::ostream* out) { *out << std::string_view(row.name); }

// The name generator of a table whose rows carry their name.
struct RowName {
  template <NamedRow Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace kvasdorn::testing_support
