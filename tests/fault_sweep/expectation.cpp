// The walk over a faulted run's calls that tells which failure decides its end.
#include "fault_sweep/expectation.h"

#include <algorithm>

#include "app/request_locations.h"
#include "fault_sweep/run_calls.h"
#include "records/line_format.h"

namespace kvasdorn::sweep {
namespace {

using sim::Service;

constexpr int kCountedLines = 31;
constexpr char kCarriageReturn = '\r';
constexpr char kEndMarkChar = static_cast<char>(kEndMark);
constexpr const char* kUnopened = "<UNOPENED-FILE>";
constexpr const char* kDoorShortName = "C:CHAIN.TXT";
constexpr const char* kChainOutShortName = "C:CHAIN.OUT";

using Reports = std::vector<ExpectedReport>;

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

Reports FileReports(const std::string& status, const char* name,
                    const std::vector<RequestLocation>& locations) {
  Reports reports;
  for (const RequestLocation& location : locations) {
    reports.push_back(FileReport(status, name, location));
  }
  return reports;
}

// What CHAIN.OUT shows after the run of how far the pass got.
struct PassOnDisk {
  int lines = 0;          // complete lines on the disk
  bool finished = false;  // the end mark is there: the stop's close went through
  int clean_lines = 0;    // the lines of the complete CHAIN.OUT
};

PassOnDisk PassOf(const BoardRun& run, const std::string& clean_body) {
  const std::string chain_out = run.ChainOut().value_or("");
  return {static_cast<int>(std::count(chain_out.begin(), chain_out.end(), kCarriageReturn)),
          !chain_out.empty() && chain_out.back() == kEndMarkChar,
          static_cast<int>(std::count(clean_body.begin(), clean_body.end(), kCarriageReturn))};
}

// The pass request of a line that failed. When the stop's close has put every line
// copied so far on the disk, the failing line is the next one; otherwise the disk only
// tells that it lies after the lines there, and the clean file that it lies within it.
std::vector<RequestLocation> PassLocations(const PassOnDisk& disk, RequestLocation first_lines,
                                           RequestLocation others) {
  if (disk.finished) return {disk.lines + 1 <= kCountedLines ? first_lines : others};
  std::vector<RequestLocation> locations;
  if (disk.lines < kCountedLines) locations.push_back(first_lines);
  if (disk.clean_lines > kCountedLines) locations.push_back(others);
  return locations;
}

// The handles of the run's files, and where the run has got, as the log shows it.
struct Walk {
  std::optional<dos::Handle> door;
  std::optional<dos::Handle> chain_out;
  bool door_opened = false;
  bool chain_out_created = false;
  bool door_closed = false;
  bool short_stop_shown = false;
  bool report_begun = false;
};

bool On(const std::optional<dos::Handle>& handle, const sim::Call& call) {
  return handle && *handle == call.handle;
}

struct Board {
  const std::string& door_path;
  PassOnDisk disk;
};

// The door file is read while it is opened, before CHAIN.OUT is, and then by the pass.
Reports ReadReports(const std::string& status, const Walk& walk, const Board& board) {
  if (!walk.chain_out_created) return {FileReport(status, kDoorShortName, locations::kOpenDoorIn)};
  return FileReports(
      status, kDoorShortName,
      PassLocations(board.disk, locations::kReadFirstLines, locations::kReadRemainingLines));
}

// CHAIN.OUT is written by the pass, and the rest by its close (the program's own close, or
// the stop's after a door file that is too short).
Reports WriteReports(const std::string& status, const Walk& walk, const Board& board) {
  if (walk.short_stop_shown) return {FileReport(status, kChainOutShortName, locations::kStopShort)};
  if (walk.door_closed) return {FileReport(status, kChainOutShortName, locations::kCloseDoorOut)};
  return FileReports(
      status, kChainOutShortName,
      PassLocations(board.disk, locations::kWriteFirstLines, locations::kWriteRemainingLines));
}

// Memory is taken for the console at the start and for each file as it is opened: the
// report names the start-up or the file being opened, which files are open tells which.
Reports AllocationReports(const Walk& walk) {
  Reports reports;
  if (!walk.door_opened) reports.push_back({"QV: Insufficient Memory", locations::kStartUp});
  if (!walk.chain_out_created)
    reports.push_back(FileReport("96", kUnopened, locations::kOpenDoorIn));
  if (walk.door_opened) reports.push_back(FileReport("96", kUnopened, locations::kOpenDoorOut));
  return reports;
}

// The reports a failed call may make the program write, when it is one that ends the run.
// Every failure not named here is one the program goes past: a refused resize, close of
// the door file, free, device query or message write, a refused EXEC, the probe of an
// existing CHAIN.OUT (whose failure only means it is not of another organisation), and
// the two questions the room for the COPY is reckoned from, the door file's size at its
// open (42h from the end) and the drive's free room (36h): unanswered, the COPY goes
// ahead as it always did.
Reports ReportsOf(const sim::Call& call, bool cut_short, const Walk& walk, const Board& board) {
  const std::string refusal = StatusOfRefusal(call.error);
  switch (call.service) {
    case Service::AllocateMemory:
      return AllocationReports(walk);
    case Service::OpenFile:
      if (call.path != board.door_path) return {};
      return {FileReport(refusal, kDoorShortName, locations::kOpenDoorIn)};
    case Service::CreateFile:
      return {FileReport(refusal, kChainOutShortName, locations::kOpenDoorOut)};
    case Service::SeekFile:
    case Service::ReadFile:
    case Service::WriteFile:
      if (On(walk.door, call)) return ReadReports(refusal, walk, board);
      if (!On(walk.chain_out, call)) return {};
      return WriteReports(cut_short ? "34" : refusal, walk, board);
    case Service::CloseFile:
      // Its close may be the first to hear of a write that failed.
      if (!On(walk.chain_out, call)) return {};
      return WriteReports(refusal, walk, board);
    default:
      return {};
  }
}

void Advance(Walk& walk, const sim::Call& call, bool failed, const Board& board) {
  switch (call.service) {
    case Service::OpenFile:
      if (call.path == board.door_path && !failed) {
        walk.door = call.handle;
        walk.door_opened = true;
      }
      break;
    case Service::CreateNewFile:
    case Service::CreateFile:
      if (!failed) {
        walk.chain_out = call.handle;
        walk.chain_out_created = true;
      }
      break;
    case Service::WriteFile:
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

Expectation Expect(const BoardRun& clean, const FaultPlan& plan, const BoardRun& run) {
  const Board board{run.door_path, PassOf(run, CleanBody(clean))};
  const FailedCalls failed(plan, run.calls);
  Expectation expectation;
  Walk walk;
  for (std::size_t index = 0; index < run.calls.size(); ++index) {
    const sim::Call& call = run.calls[index];
    if (failed.Failed(index)) {
      const Reports reports = ReportsOf(call, failed.CutShort(index), walk, board);
      // Once a report is under way, a failure can only come from the stop's walk.
      if (!reports.empty() && walk.report_begun) {
        expectation.nested_failure = expectation.nested_failure || On(walk.chain_out, call);
      } else if (!reports.empty() && expectation.reports.empty()) {
        expectation.reports = reports;
        expectation.deciding_call = static_cast<int>(index) + 1;
      }
    }
    Advance(walk, call, failed.Failed(index), board);
  }
  return expectation;
}

}  // namespace kvasdorn::sweep
