// The walk over a faulted run's calls that tells which failure decides its end.
#include "fault_sweep/expectation.h"

#include <algorithm>

#include "app/request_locations.h"
#include "fault_sweep/run_calls.h"

namespace kvasdorn::sweep {
namespace {

using sim::Service;

constexpr std::size_t kBlockBytes = 1024;
constexpr int kCountedLines = 31;
constexpr char kCarriageReturn = '\r';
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

ExpectedReport FileReport(const std::string& status, const char* name, RequestLocation location) {
  return {"QV: File status " + status + " on " + name, location};
}

// The number of the line (from 1) that is being read or written when the byte at
// `offset` of `text` is needed: lines before it end with `line_end`.
int LineAt(const std::string& text, std::size_t offset, char line_end) {
  const auto end = text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size()));
  return 1 + static_cast<int>(std::count(text.begin(), end, line_end));
}

RequestLocation PassLocation(int line, RequestLocation first_lines, RequestLocation others) {
  return line <= kCountedLines ? first_lines : others;
}

// The handles of the run's files, and where the run has got to.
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

// The door file is read at its open (its header, then its first block) and then one
// block after the other, each when the pass needs the block's first byte.
RequestLocation ReadLocation(const sim::Call& call, const Walk& walk,
                             const std::string& door_text) {
  const int seeks = call.service == Service::SeekFile ? walk.door_seeks + 1 : walk.door_seeks;
  const int block = seeks - 2;  // 0 for the block read at the open
  if (block <= 0) return locations::kOpenDoorIn;
  const int line = LineAt(door_text, kBlockBytes * static_cast<std::size_t>(block), kLineFeed);
  return PassLocation(line, locations::kReadFirstLines, locations::kReadRemainingLines);
}

// CHAIN.OUT's blocks are written when the pass has filled one, and the rest by its close
// (by the program's own close, or by the stop after a door file that is too short).
RequestLocation WriteLocation(const Walk& walk, const std::string& clean_body) {
  if (walk.short_stop_shown) return locations::kStopShort;
  if (walk.door_closed) return locations::kCloseDoorOut;
  const std::size_t filled = kBlockBytes * static_cast<std::size_t>(walk.chain_out_writes + 1);
  return PassLocation(LineAt(clean_body, filled, kCarriageReturn), locations::kWriteFirstLines,
                      locations::kWriteRemainingLines);
}

struct Board {
  const std::string& door_text;
  const std::string& clean_body;
  const std::string& door_path;
};

std::optional<ExpectedReport> AllocationReport(const Walk& walk) {
  switch (static_cast<Allocation>(walk.allocations + 1)) {
    case Allocation::Console:
      return ExpectedReport{"QV: Insufficient Memory", locations::kStartUp};
    case Allocation::DoorBlock:
      return FileReport("96", kUnopened, locations::kOpenDoorIn);
    case Allocation::ChainOutBlock:
      return FileReport("96", kUnopened, locations::kOpenDoorOut);
  }
  return std::nullopt;
}

// The report a failed call makes the program write, when it is one that ends the run.
// Every failure not named here is one the program goes past: a refused resize, close of
// the door file, free, device query or message write, a refused EXEC, and the probe of an
// existing CHAIN.OUT (whose failure only means it is not of another organisation).
std::optional<ExpectedReport> ReportOf(const sim::Call& call, bool cut_short, const Walk& walk,
                                       const Board& board) {
  const std::string refusal = StatusOfRefusal(call.error);
  switch (call.service) {
    case Service::AllocateMemory:
      return AllocationReport(walk);
    case Service::OpenFile:
      if (call.path != board.door_path) return std::nullopt;
      return FileReport(refusal, kDoorShortName, locations::kOpenDoorIn);
    case Service::CreateFile:
      return FileReport(refusal, kChainOutShortName, locations::kOpenDoorOut);
    case Service::SeekFile:
    case Service::ReadFile:
    case Service::WriteFile:
      if (On(walk.door, call)) {
        return FileReport(refusal, kDoorShortName, ReadLocation(call, walk, board.door_text));
      }
      if (!On(walk.chain_out, call)) return std::nullopt;
      return FileReport(cut_short ? "34" : refusal, kChainOutShortName,
                        WriteLocation(walk, board.clean_body));
    case Service::CloseFile:
      // Its close may be the first to hear of a write that failed.
      if (!On(walk.chain_out, call)) return std::nullopt;
      return FileReport(refusal, kChainOutShortName, WriteLocation(walk, board.clean_body));
    default:
      return std::nullopt;
  }
}

void Advance(Walk& walk, const sim::Call& call, bool failed, const Board& board) {
  switch (call.service) {
    case Service::AllocateMemory:
      ++walk.allocations;
      break;
    case Service::OpenFile:
      if (call.path == board.door_path && !failed) walk.door = call.handle;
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

}  // namespace

std::string CleanBody(const BoardRun& clean) {
  std::string body = clean.ChainOut().value_or("");
  if (!body.empty()) body.pop_back();  // the end mark
  return body;
}

Expectation Expect(const Scenario& scenario, const BoardRun& clean, const FaultPlan& plan,
                   const BoardRun& run) {
  const std::string clean_body = CleanBody(clean);
  const Board board{scenario.door_text, clean_body, run.door_path};
  const FailedCalls failed(plan, run.calls);
  Expectation expectation;
  Walk walk;
  for (std::size_t index = 0; index < run.calls.size(); ++index) {
    const sim::Call& call = run.calls[index];
    if (failed.Failed(index)) {
      const std::optional<ExpectedReport> report =
          ReportOf(call, failed.CutShort(index), walk, board);
      // Once a report is under way, a failure can only come from the stop's walk.
      if (report && walk.report_begun) {
        expectation.nested_failure = expectation.nested_failure || On(walk.chain_out, call);
      } else if (report && !expectation.report) {
        expectation.report = report;
        expectation.deciding_call = static_cast<int>(index) + 1;
      }
    }
    Advance(walk, call, failed.Failed(index), board);
  }
  return expectation;
}

}  // namespace kvasdorn::sweep
