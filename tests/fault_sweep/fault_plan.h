// One way in which one DOS call of a run fails, and the list of every such way for every
// call of a clean run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/fault_schedule.h"

namespace kvasdorn::sweep {

enum class FaultKind { Refusal, ShortWrite };

struct FaultPlan {
  int call = 1;  // the overall number of the first call that fails, counted from 1
  sim::Service service = sim::Service::GetVersion;  // that call's service in the clean run
  FaultKind kind = FaultKind::Refusal;
  std::uint16_t error = 0;  // Refusal: the DOS error
  int write_number = 0;     // ShortWrite: the number of that call among the WriteFile calls
  std::uint16_t written = 0;
  bool persistent = false;

  // Lays the fault on the simulated PC or on the wrapper around a real host.
  template <typename Machine>
  void ApplyTo(Machine& machine) const {
    if (kind == FaultKind::Refusal) {
      machine.AddFault({std::nullopt, call, error, persistent});
    } else {
      machine.AddShortWrite({write_number, written, persistent});
    }
  }
  std::string Describe() const;
  // Whether the run's `nth` WriteFile call, asked for `asked` bytes, wrote fewer.
  bool CutsShort(int nth, std::size_t asked) const;
};

// Every way each call of `clean_calls` can fail, once and from then on.
std::vector<FaultPlan> WaysToFail(const std::vector<sim::Call>& clean_calls);

}  // namespace kvasdorn::sweep
