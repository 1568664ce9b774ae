// The walk over a faulted run's calls that tells which failure decides its end.
#include "fault_sweep/expectation.h"

#include <algorithm>

#include "app/request_locations.h"

namespace kvasdorn::sweep {
namespace {

using sim::Service;

constexpr std::size_t kBlockBytes = 1024;
constexpr int kCountedLines = 31;
constexpr char kLineEnd = '\r';
constexpr char kLineFeed = '\n';
constexpr const char* kUnopened = "<UNOPENED-FILE>";
constexpr const char* kDoorShortName = "C:CHAIN.TXT";
constexpr const char* kChainOutShortName = "C:CHAIN.OUT";

// The start-up's console block first, then one block buffer per file, door file first.
enum class Allocation { Console = 1, DoorBlock = 2, ChainOutBlock = 3 };

// The three classes of refusal, by the low byte of the DOS error.
std::string StatusOfRefusal(std::uint16_t error) {
  const int low = error & 0xFF;
  if (low <= dos::kPathNotFound) return "92";
  if (low <= dos::kAccessDenied) return "91";
  return "97";
}

ExpectedReport FileReport(const std::string& status, const char* name,
                          RequestLocation location) {
  return {"QV: File status " + status + " on " + name, location};
}

// Where the program stood when the nth write of CHAIN.OUT's blocks (counted from 0)
// failed: in a close, or in the pass at the line whose bytes fill the block.
RequestLocation WriteLocation(const std::string& clean_body, int block, bool short_stop,
                              bool door_closed) {
  if (short_stop) return locations::kStopShort;
  if (door_closed) return locations::kCloseDoorOut;
  const std::size_t filled = kBlockBytes * static_cast<std::size_t>(block + 1);
  const auto line = 1 + std::count(clean_body.begin(),
                                   clean_body.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(filled, clean_body.size())),
                                   kLineEnd);
  return line <= kCountedLines ? locations::kWriteFirstLines : locations::kWriteRemainingLines;
}

// Where the program stood when the nth read of the door file (counted from 1; the first
// comes with the open) failed: at the open, or at the line whose bytes it was to bring.
RequestLocation ReadLocation(const std::string& door_text, int fill) {
  if (fill <= 1) return locations::kOpenDoorIn;
  const std::size_t start = std::min(kBlockBytes * static_cast<std::size_t>(fill - 1),
                                     door_text.size());
  const auto line =
      1 + std::count(door_text.begin(), door_text.begin() + static_cast<std::ptrdiff_t>(start),
                     kLineFeed);
  return line <= kCountedLines ? locations::kReadFirstLines : locations::kReadRemainingLines;
}

// The handles of the run's files, and where the pass has got to.
struct Walk {
  std::optional<dos::Handle> door;
  std::optional<dos::Handle> chain_out;
  int allocations = 0;
  int door_seeks = 0;
  int chain_out_writes = 0;
  bool door_closed = false;
  bool short_stop_shown = false;
  bool report_begun = false;
};

bool On(const std::optional<dos::Handle>& handle, const sim::Call& call) {
  return handle && *handle == call.handle;
}

// The report a failed call makes the program write, when it is one that ends the run.
std::optional<ExpectedReport> ReportOf(const sim::Call& call, bool cut_short, const Walk& walk,
                                       const std::string& clean_body) {
  switch (call.service) {
    case Service::AllocateMemory:
      switch (static_cast<Allocation>(walk.allocations + 1)) {
        case Allocation::Console:
          return ExpectedReport{"QV: Insufficient Memory", locations::kStartUp};
        case Allocation::DoorBlock:
          return FileReport("96", kUnopened, locations::kOpenDoorIn);
        case Allocation::ChainOutBlock:
          return FileReport("96", kUnopened, locations::kOpenDoorOut);
      }
      return std::nullopt;
    case Service::OpenFile:
      if (call.path != kDoorDosPath) return std::nullopt;  // CHAIN.OUT's probe
      return FileReport(StatusOfRefusal(call.error), kDoorShortName, locations::kOpenDoorIn);
    case Service::CreateFile:
      return FileReport(StatusOfRefusal(call.error), kChainOutShortName, locations::kOpenDoorOut);
    case Service::SeekFile:
    case Service::WriteFile:
      if (!On(walk.chain_out, call)) return std::nullopt;
      return FileReport(cut_short ? "34" : StatusOfRefusal(call.error), kChainOutShortName,
                        WriteLocation(clean_body, walk.chain_out_writes, walk.short_stop_shown,
                                      walk.door_closed));
    default:
      return std::nullopt;
  }
}

void Advance(Walk& walk, const sim::Call& call, bool failed) {
  switch (call.service) {
    case Service::AllocateMemory:
      ++walk.allocations;
      break;
    case Service::OpenFile:
      if (call.path == kDoorDosPath && !failed) walk.door = call.handle;
      break;
    case Service::CreateNewFile:
    case Service::CreateFile:
      if (!failed) walk.chain_out = call.handle;
      break;
    case Service::SeekFile:
      if (On(walk.door, call)) ++walk.door_seeks;
      break;
    case Service::WriteFile:
      if (On(walk.chain_out, call)) ++walk.chain_out_writes;
      if (call.handle == dos::kStandardOutput) walk.short_stop_shown = true;
      if (call.handle == dos::kStandardError) walk.report_begun = true;
      break;
    case Service::CloseFile:
      if (On(walk.door, call)) walk.door_closed = true;
      break;
    default:
      break;
  }
}

bool ReadsDoorFile(const sim::Call& call, const Walk& walk) {
  return On(walk.door, call) &&
         (call.service == Service::SeekFile || call.service == Service::ReadFile);
}

// The first seek and read of the door file look for a record header; a failure there
// only means the file is read as text. Every later one loses the rest of the file.
bool CutsDoorInput(const sim::Call& call, const Walk& walk) {
  if (!ReadsDoorFile(call, walk)) return false;
  if (call.service == Service::SeekFile) return walk.door_seeks >= 1;
  return walk.door_seeks >= 2;
}

// The number of the door file's block that the seek or read is for: 0 for the header.
int DoorFill(const sim::Call& call, const Walk& walk) {
  return call.service == Service::SeekFile ? walk.door_seeks : walk.door_seeks - 1;
}

}  // namespace

FailedCalls::FailedCalls(const FaultPlan& plan, const std::vector<sim::Call>& calls) {
  int writes = 0;
  for (const sim::Call& call : calls) {
    bool cut = false;
    if (call.service == Service::WriteFile) cut = plan.CutsShort(++writes, call.bytes.size());
    cut_.push_back(cut);
    failed_.push_back(cut || call.error != 0);
  }
}

std::string CleanBody(const BoardRun& clean) {
  std::string body = clean.ChainOut().value_or("");
  if (!body.empty()) body.pop_back();  // the end mark
  return body;
}

Expectation Expect(const Scenario& scenario, const BoardRun& clean, const FaultPlan& plan,
                   const BoardRun& run) {
  const std::string clean_body = CleanBody(clean);
  const FailedCalls failed(plan, run.calls);
  Expectation expectation;
  Walk walk;
  for (std::size_t index = 0; index < run.calls.size(); ++index) {
    const sim::Call& call = run.calls[index];
    if (failed.Failed(index)) {
      if (CutsDoorInput(call, walk)) expectation.door_input_cut = true;
      if (ReadsDoorFile(call, walk) && !expectation.report && !expectation.read_report) {
        expectation.read_report =
            FileReport(StatusOfRefusal(call.error), kDoorShortName,
                       ReadLocation(scenario.door_text, DoorFill(call, walk)));
      }
      const std::optional<ExpectedReport> report =
          ReportOf(call, failed.CutShort(index), walk, clean_body);
      if (report && !expectation.report) {
        expectation.report = report;
        expectation.deciding_call = static_cast<int>(index) + 1;
      } else if (report && walk.report_begun && On(walk.chain_out, call)) {
        expectation.nested_failure = true;
      }
    }
    Advance(walk, call, failed.Failed(index));
  }
  return expectation;
}

}  // namespace kvasdorn::sweep
