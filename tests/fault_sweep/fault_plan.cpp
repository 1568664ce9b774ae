// The faults of the sweep: a refusal of each class of DOS error for every call, and the
// refusals and short writes that only some services meet.
#include "fault_sweep/fault_plan.h"

#include <algorithm>
#include <sstream>

namespace kvasdorn::sweep {
namespace {

constexpr std::uint16_t kInvalidHandle = 6;  // the lowest error that is neither

// The errors at both ends of each class the file statuses sort refusals into: not
// found, no handle or no access, anything else.
constexpr std::uint16_t kRefusalOfEachClass[] = {dos::kFileNotFound,     dos::kPathNotFound,
                                                 dos::kTooManyOpenFiles, dos::kAccessDenied,
                                                 kInvalidHandle,         dos::kGeneralFailure};

std::vector<std::uint16_t> RefusalsOf(sim::Service service) {
  std::vector<std::uint16_t> errors(std::begin(kRefusalOfEachClass), std::end(kRefusalOfEachClass));
  // No memory, and for EXEC an interpreter too big for it.
  if (service == sim::Service::AllocateMemory || service == sim::Service::AllocateEnvironmentCopy ||
      service == sim::Service::Execute) {
    errors.push_back(dos::kInsufficientMemory);
  }
  // The one refusal DOS gives function 36h (AX FFFFh): a drive it does not know.
  if (service == sim::Service::GetDiskFreeSpace) errors.push_back(dos::kInvalidDrive);
  return errors;
}

// Nothing written at all, or half of what was asked.
std::vector<std::uint16_t> ShortLengthsOf(std::size_t asked) {
  std::vector<std::uint16_t> lengths = {0};
  const auto half = static_cast<std::uint16_t>(asked / 2);
  if (half > 0) lengths.push_back(half);
  return lengths;
}

}  // namespace

std::string FaultPlan::Describe() const {
  std::ostringstream text;
  text << "call " << call << " (" << sim::ServiceName(service) << ") ";
  if (kind == FaultKind::Refusal) {
    text << "refused with error " << error;
  } else {
    text << "cut to " << written << " bytes (write " << write_number << ")";
  }
  text << (persistent ? ", from then on" : ", once");
  return text.str();
}

bool FaultPlan::CutsShort(int nth, std::size_t asked) const {
  if (kind != FaultKind::ShortWrite) return false;
  const bool hit = nth == write_number || (persistent && nth > write_number);
  return hit && written < asked;
}

std::vector<FaultPlan> WaysToFail(const std::vector<sim::Call>& clean_calls) {
  std::vector<FaultPlan> plans;
  int writes = 0;
  for (std::size_t index = 0; index < clean_calls.size(); ++index) {
    const sim::Call& call = clean_calls[index];
    const int number = static_cast<int>(index) + 1;
    if (call.service == sim::Service::WriteFile) ++writes;
    for (bool persistent : {false, true}) {
      for (std::uint16_t error : RefusalsOf(call.service)) {
        plans.push_back({.call = number,
                         .service = call.service,
                         .kind = FaultKind::Refusal,
                         .error = error,
                         .persistent = persistent});
      }
      if (call.service != sim::Service::WriteFile) continue;
      for (std::uint16_t length : ShortLengthsOf(call.bytes.size())) {
        plans.push_back({.call = number,
                         .service = call.service,
                         .kind = FaultKind::ShortWrite,
                         .write_number = writes,
                         .written = length,
                         .persistent = persistent});
      }
    }
  }
  return plans;
}

}  // namespace kvasdorn::sweep
