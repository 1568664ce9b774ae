// The rules every faulted run is held to: one exact report or the outcome the program
// promises for a failure it goes past, the door file kept or correctly replaced,
// CHAIN.OUT as the close rules leave it, no file held open, nothing written elsewhere.
#include "fault_sweep/invariants.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "fault_sweep/expectation.h"
#include "fault_sweep/leftovers.h"
#include "fault_sweep/run_calls.h"
#include "records/line_format.h"
#include "sim/sim_interpreter.h"
#include "support/door_text.h"

namespace kvasdorn::sweep {
namespace {

using sim::Service;

constexpr int kShortStopStatus = 0;
constexpr char kEndMarkChar = static_cast<char>(kEndMark);
constexpr std::string_view kNotUpdated = "QV: CHAIN.TXT not updated: ";
constexpr const char* kShortStopMessages =
    "Reached end of Chain.txt.\r\n You need a newer version of ZELK\r\n";

std::string ReportText(const ExpectedReport& report) {
  char offset[5];
  std::snprintf(offset, sizeof offset, "%04X", report.location.offset);
  return testing_support::FatalReport(report.message, offset);
}

void CheckEnding(const BoardRun& run, Findings& found) {
  const auto ends = std::count_if(run.calls.begin(), run.calls.end(), [](const sim::Call& call) {
    return call.service == Service::Terminate;
  });
  if (ends != 1 || run.calls.back().service != Service::Terminate) {
    found.push_back("the process did not end exactly once, with its last call");
  }
  if (!run.traps_restored) found.push_back("the trap handlers stay installed");
}

// The report goes out one byte per call; what DOS refuses or cuts is simply missing.
void CheckStandardError(const FailedCalls& failed, const BoardRun& run, Findings& found) {
  std::string through;
  for (std::size_t index = 0; index < run.calls.size(); ++index) {
    const sim::Call& call = run.calls[index];
    if (call.service != Service::WriteFile || call.handle != dos::kStandardError) continue;
    if (call.bytes.size() != 1) found.push_back("a report write of other than one byte");
    if (!failed.Failed(index)) through += call.bytes;
  }
  if (run.standard_error != through) {
    found.push_back("standard error holds " + Shown(run.standard_error) + ", not what got through");
  }
}

void CheckFatalEnd(const Expectation& expected, const BoardRun& run, Findings& found) {
  const std::string failure = " after call " + std::to_string(expected.deciding_call) + " failed";
  if (run.status != kFatalStatus) {
    found.push_back("exit status " + std::to_string(run.status) + failure);
  }
  const std::string asked = BytesAsked(run, dos::kStandardError);
  const bool expected_report =
      std::any_of(expected.reports.begin(), expected.reports.end(),
                  [&asked](const ExpectedReport& report) { return asked == ReportText(report); });
  if (!expected_report) {
    found.push_back("report " + Shown(asked) + failure + ", expected " +
                    Shown(ReportText(expected.reports.front())) +
                    (expected.reports.size() > 1 ? " or another location" : ""));
  }
  const std::string shown = BytesAsked(run, dos::kStandardOutput);
  if (std::string(kShortStopMessages).rfind(shown, 0) != 0) {
    found.push_back("messages " + Shown(shown) + " before a fatal end");
  }
  if (run.exec) found.push_back("the interpreter ran although the run failed fatally");
}

// The error of the EXEC that DOS refused, if it was: the last one, since an EXEC refused
// for lack of memory is made again with the caller's environment.
std::optional<std::uint16_t> RefusedExec(const BoardRun& run) {
  const auto exec = std::find_if(run.calls.rbegin(), run.calls.rend(),
                                 [](const sim::Call& c) { return c.service == Service::Execute; });
  if (exec == run.calls.rend() || exec->error == 0) return std::nullopt;
  return exec->error;
}

// Only a refused EXEC is told on standard error: one line, naming DOS's error.
void CheckNotUpdatedLine(const BoardRun& run, Findings& found) {
  const std::string asked = BytesAsked(run, dos::kStandardError);
  const std::optional<std::uint16_t> refused = RefusedExec(run);
  if (!refused) {
    if (!asked.empty()) found.push_back("a report " + Shown(asked) + " for a failure gone past");
    return;
  }
  const std::string cause_end = " (DOS error " + std::to_string(*refused & 0xFF) + ")\r\n";
  if (!asked.starts_with(kNotUpdated) || !asked.ends_with(cause_end) ||
      std::count(asked.begin(), asked.end(), '\n') != 1) {
    found.push_back("standard error " + Shown(asked) + " after EXEC was refused with " +
                    std::to_string(*refused) + ", not the not-updated line");
  }
}

// A failure the program goes past leaves the clean run's outcome: its exit status, its
// messages and its CHAIN.OUT; only the COPY may be missing, when EXEC was refused, and
// then the sysop is told.
void CheckGoingOn(const BoardRun& clean, const BoardRun& run, Findings& found) {
  CheckNotUpdatedLine(run, found);
  if (run.status != clean.status) {
    found.push_back("exit status " + std::to_string(run.status) + ", the clean run's is " +
                    std::to_string(clean.status));
  }
  const std::string shown = BytesAsked(run, dos::kStandardOutput);
  const std::string messages = BytesAsked(clean, dos::kStandardOutput);
  if (shown != messages) {
    found.push_back("messages " + Shown(shown) + ", expected " + Shown(messages));
  }
  if (run.ChainOut() != clean.ChainOut()) found.push_back("CHAIN.OUT " + Shown(run.ChainOut()));
  if (clean.exec && !run.exec && !RefusedExec(run)) {
    found.push_back("the interpreter was never started");
  }
}

// The door file is what it was, unless the interpreter's COPY put the complete
// CHAIN.OUT in its place; only a door file still held open keeps the COPY out.
void CheckDoorFile(const Scenario& scenario, const BoardRun& clean, const BoardRun& run,
                   Findings& found) {
  const std::optional<std::string> door = run.DoorFile();
  if (!run.exec) {
    if (door != scenario.door_text) found.push_back("door file changed to " + Shown(door));
    return;
  }
  if (run.exec->chain_out != clean.ChainOut()) {
    found.push_back("the COPY was started on CHAIN.OUT " + Shown(run.exec->chain_out) +
                    " instead of the complete one");
  }
  if (run.exec->result == sim::kInterpreterDone) {
    if (door != clean.ChainOut()) found.push_back("door file replaced by " + Shown(door));
  } else if (door != scenario.door_text || run.exec->handles_on_door == 0) {
    found.push_back("the COPY failed with no door file held open; door file " + Shown(door));
  }
}

// A prefix of the clean CHAIN.OUT's lines, with the end mark exactly when the close's
// last write went through; untouched when it was never created.
void CheckChainOut(const Scenario& scenario, const BoardRun& clean, const FailedCalls& failed,
                   const BoardRun& run, Findings& found) {
  const std::optional<std::string> chain_out = run.ChainOut();
  const auto created = std::find_if(run.calls.begin(), run.calls.end(), [](const sim::Call& c) {
    return (c.service == Service::CreateFile || c.service == Service::CreateNewFile) &&
           c.error == 0;
  });
  if (created == run.calls.end()) {
    if (chain_out != scenario.old_chain_out) {
      found.push_back("CHAIN.OUT never created but holds " + Shown(chain_out));
    }
    return;
  }
  if (!chain_out) {
    found.push_back("CHAIN.OUT created and gone");
    return;
  }
  std::size_t last_index = 0;
  const sim::Call* last = LastTransferOn(run, created->handle, &last_index);
  const bool end_mark_written = last != nullptr && last->service == Service::WriteFile &&
                                !failed.Failed(last_index) && !last->bytes.empty() &&
                                last->bytes.back() == kEndMarkChar;
  const bool has_end_mark = !chain_out->empty() && chain_out->back() == kEndMarkChar;
  if (has_end_mark != end_mark_written) {
    found.push_back(std::string("CHAIN.OUT ") + (has_end_mark ? "has" : "lacks") +
                    " the end mark, its close " + (end_mark_written ? "succeeded" : "failed"));
  }
  const std::string lines = has_end_mark ? chain_out->substr(0, chain_out->size() - 1) : *chain_out;
  if (CleanBody(clean).rfind(lines, 0) != 0) {
    found.push_back("CHAIN.OUT is no prefix of the clean one: " + Shown(chain_out));
  }
}

}  // namespace

std::vector<std::string> CheckCleanRun(const Scenario& scenario, const BoardRun& clean) {
  const FaultPlan no_fault;
  const FailedCalls failed(no_fault, clean.calls);
  Findings found;
  if (clean.status != scenario.clean_status) {
    found.push_back("exit status " + std::to_string(clean.status));
  }
  const std::string asked = BytesAsked(clean, dos::kStandardError);
  if (!asked.empty()) found.push_back("a report " + Shown(asked));
  const std::optional<std::string> chain_out = clean.ChainOut();
  if (chain_out != scenario.chain_out) found.push_back("CHAIN.OUT " + Shown(chain_out));
  if (clean.status == kShortStopStatus) {
    if (BytesAsked(clean, dos::kStandardOutput) != kShortStopMessages) {
      found.push_back("no short-stop messages");
    }
    if (clean.exec) found.push_back("the interpreter ran for a door file too short");
    if (clean.DoorFile() != scenario.door_text) found.push_back("the short door file changed");
  } else if (!clean.exec || clean.exec->chain_out != chain_out ||
             clean.exec->handles_on_door != 0 || clean.DoorFile() != chain_out) {
    found.push_back("the COPY did not put the closed CHAIN.OUT in the door file's place");
  }
  CheckEnding(clean, found);
  CheckHandles(Expectation{}, failed, clean, found);
  CheckMemory(Expectation{}, clean, found);
  CheckDisk(clean, found);
  return found;
}

std::vector<std::string> CheckFaultedRun(const Scenario& scenario, const BoardRun& clean,
                                         const FaultPlan& plan, const BoardRun& run) {
  const Expectation expected = Expect(clean, plan, run);
  const FailedCalls failed(plan, run.calls);
  Findings found;
  if (!run.fault_reached) found.push_back("the fault was never reached");
  CheckEnding(run, found);
  CheckStandardError(failed, run, found);
  if (!expected.reports.empty()) {
    CheckFatalEnd(expected, run, found);
  } else {
    CheckGoingOn(clean, run, found);
  }
  CheckDoorFile(scenario, clean, run, found);
  CheckChainOut(scenario, clean, failed, run, found);
  CheckHandles(expected, failed, run, found);
  CheckMemory(expected, run, found);
  CheckDisk(run, found);
  return found;
}

}  // namespace kvasdorn::sweep
