// What a faulted run must end with, worked out from the calls that failed in it and from
// what a sysop sees afterwards (which file, which status, what is on the disk), never from
// how the program buffers: the first failure the program cannot go on from decides the
// one report; every other failure is one the program goes past.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fault_sweep/fault_plan.h"
#include "fault_sweep/scenarios.h"
#include "process/request_location.h"

namespace kvasdorn::sweep {

struct ExpectedReport {
  std::string message;
  RequestLocation location;
};

struct Expectation {
  // Set when the run must end with 99: the report is one of these. More than one where
  // what a sysop sees cannot tell which request was under way.
  std::vector<ExpectedReport> reports;
  int deciding_call = 0;  // the call that ends the run, counted from 1
  // The stop's close of CHAIN.OUT failed after a report: the process ends at once.
  bool nested_failure = false;
};

// The clean run gives CHAIN.OUT as it must be; `run` is the faulted run.
Expectation Expect(const BoardRun& clean, const FaultPlan& plan, const BoardRun& run);

// The bytes of CHAIN.OUT before its end mark, as the clean run left it.
std::string CleanBody(const BoardRun& clean);

}  // namespace kvasdorn::sweep
