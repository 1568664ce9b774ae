// The DOS cases' fixture: one run of the suite's machines for all of its tests.
#include "support/dos/dos_harness.h"

#include <cstdlib>

#include "dosbox/dosbox_screen.h"

namespace kvasdorn::testing_support {
namespace {

struct SuiteState {
  bool started = false;
  std::string unavailable;
  std::string failure;
};

SuiteState& State() {
  static SuiteState state;
  return state;
}

bool Required(std::string_view variable) {
  const char* required = std::getenv(std::string(variable).c_str());
  return required && std::string_view(required) == "1";
}

}  // namespace

// Every test suite here asks; the machines run for the first only.
void DosCaseTest::SetUpTestSuite() {
  SuiteState& state = State();
  if (state.started) return;
  state.started = true;
  state.unavailable = Runner().WhyUnavailable();
  if (state.unavailable.empty()) state.failure = Runner().RunAll();
}

void DosCaseTest::SetUp() {
  const SuiteState& state = State();
  if (!state.unavailable.empty()) {
    if (Required(Runner().RequireVariable())) {
      FAIL() << Runner().RequireVariable() << "=1, but " << state.unavailable;
    }
    GTEST_SKIP() << Runner().SystemName() << " tests skipped: " << state.unavailable;
  }
  ASSERT_EQ(state.failure, "");
}

void ExpectReportShape(const std::vector<std::string>& screen) {
  int reports = 0;
  for (const std::string& row : screen) {
    if (row.starts_with("Error detected at offset ")) {
      ++reports;
      EXPECT_NE(dosbox::MaskOffset(row), row) << row;
    }
  }
  EXPECT_EQ(reports, 1);
}

}  // namespace kvasdorn::testing_support
