// Which call a fault or a short write falls on.
#include "sim/fault_schedule.h"

#include <algorithm>

namespace kvasdorn::sim {
namespace {

bool Hits(int count, int nth, bool persistent) {
  return count == nth || (persistent && count > nth);
}

}  // namespace

std::uint16_t FaultSchedule::ErrorFor(Service service) {
  ++calls_;
  const int of_service = ++calls_of_[service];
  for (const Fault& fault : faults_) {
    const int count = fault.service ? (*fault.service == service ? of_service : 0) : calls_;
    if (count == 0 || !Hits(count, fault.nth, fault.persistent)) continue;
    reached_ = true;
    return fault.error;
  }
  return 0;
}

std::size_t FaultSchedule::Writable(std::size_t asked) {
  const int writes = calls_of_[Service::WriteFile];
  for (const ShortWrite& cut : short_writes_) {
    if (!Hits(writes, cut.nth, cut.persistent)) continue;
    reached_ = true;
    return std::min<std::size_t>(asked, cut.written);
  }
  return asked;
}

}  // namespace kvasdorn::sim
