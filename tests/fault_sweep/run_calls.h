// Reading a run's log of calls: which of them failed, what was asked of a handle, and
// how a finding shows the bytes it is about.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fault_sweep/fault_plan.h"
#include "fault_sweep/scenarios.h"

namespace kvasdorn::sweep {

using Findings = std::vector<std::string>;

// Whether the call failed: refused, or (a WriteFile) cut short by the plan.
class FailedCalls {
 public:
  FailedCalls(const FaultPlan& plan, const std::vector<sim::Call>& calls);
  bool Failed(std::size_t index) const { return failed_[index]; }
  bool CutShort(std::size_t index) const { return cut_[index]; }

 private:
  std::vector<bool> failed_;
  std::vector<bool> cut_;
};

// The bytes the program asked DOS to write to `handle`, whatever DOS did with them.
std::string BytesAsked(const BoardRun& run, dos::Handle handle);

// The last seek or write on `handle`, with its index in the log; null when there is none.
const sim::Call* LastTransferOn(const BoardRun& run, dos::Handle handle, std::size_t* index);

bool IsFileOpen(const sim::Call& call);
// An open for writing or reading and writing, or a create.
bool OpensForWriting(const sim::Call& call);

// Bytes as a finding shows them: printable ones as they are, the others in hex.
std::string Shown(const std::optional<std::string>& bytes);

}  // namespace kvasdorn::sweep
