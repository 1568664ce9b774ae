// The rules every faulted run is held to: one exact report or the outcome the program
// promises for a failure it goes past, the door file kept or correctly replaced,
// CHAIN.OUT as the close rules leave it, no file held open, nothing written elsewhere.
#include "fault_sweep/invariants.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "fault_sweep/expectation.h"
#include "sim/sim_interpreter.h"

namespace kvasdorn::sweep {
namespace {

using sim::Service;

constexpr int kFatalStatus = 99;
constexpr int kShortStopStatus = 0;
constexpr char kEndMark = 0x1A;
constexpr const char* kShortStopMessages =
    "Reached end of Chain.txt.\r\n You need a newer version of ZELK\r\n";
constexpr const char* kWritableDirectories[] = {"C:\\WORK\\", "C:\\ZELK\\"};

using Findings = std::vector<std::string>;

std::string Shown(const std::optional<std::string>& bytes) {
  if (!bytes) return "<no file>";
  std::string text;
  for (unsigned char c : *bytes) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text.size() > 160 ? text.substr(0, 160) + "..." : text;
}

std::string ReportText(const ExpectedReport& report) {
  char offset[5];
  std::snprintf(offset, sizeof offset, "%04X", report.location.offset);
  return "\r\n\n" + report.message + "\r\nError detected at offset " + offset +
         " in segment 00 of program KVASDORN\r\n";
}

bool IsFileOpen(const sim::Call& call) {
  return call.service == Service::OpenFile || call.service == Service::CreateFile ||
         call.service == Service::CreateNewFile;
}

bool IsTransfer(const sim::Call& call) {
  return call.service == Service::SeekFile || call.service == Service::WriteFile;
}

void CheckEnding(const BoardRun& run, Findings& found) {
  if (!run.fault_reached) found.push_back("the fault was never reached");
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

void CheckFatalEnd(const ExpectedReport& report, const BoardRun& run, Findings& found) {
  if (run.status != kFatalStatus) {
    found.push_back("exit status " + std::to_string(run.status) + " after a fatal failure");
  }
  const std::string asked = BytesAsked(run, dos::kStandardError);
  if (asked != ReportText(report)) {
    found.push_back("report " + Shown(asked) + ", expected " + Shown(ReportText(report)));
  }
  const std::string shown = BytesAsked(run, dos::kStandardOutput);
  if (std::string(kShortStopMessages).rfind(shown, 0) != 0) {
    found.push_back("messages " + Shown(shown) + " before a fatal end");
  }
  if (run.exec) found.push_back("the interpreter ran although the run failed fatally");
}

// A failure the program goes past leaves the clean run's outcome, or, when a block of
// the door file was lost, the stop of a door file that ended too soon.
void CheckGoingOn(const Expectation& expected, const BoardRun& clean, const BoardRun& run,
                  Findings& found) {
  const std::string asked = BytesAsked(run, dos::kStandardError);
  if (!asked.empty()) found.push_back("a report " + Shown(asked) + " for a failure gone past");
  const std::string shown = BytesAsked(run, dos::kStandardOutput);
  const bool as_clean = run.status == clean.status;
  const bool stopped_short = expected.door_input_cut && run.status == kShortStopStatus;
  if (!as_clean && !stopped_short) {
    found.push_back("exit status " + std::to_string(run.status) + ", the clean run's is " +
                    std::to_string(clean.status));
  }
  const std::string messages = stopped_short ? kShortStopMessages
                                             : BytesAsked(clean, dos::kStandardOutput);
  if (shown != messages) found.push_back("messages " + Shown(shown) + ", expected " + Shown(messages));
  if (as_clean && clean.status != kShortStopStatus && run.ChainOut() != clean.ChainOut()) {
    found.push_back("a complete run left CHAIN.OUT " + Shown(run.ChainOut()));
  }
  const bool exec_refused = std::any_of(run.calls.begin(), run.calls.end(), [](const sim::Call& c) {
    return c.service == Service::Execute && c.error != 0;
  });
  if (as_clean && clean.exec && !run.exec && !exec_refused) {
    found.push_back("a complete run never started the interpreter");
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

const sim::Call* LastTransferOn(const BoardRun& run, dos::Handle handle, std::size_t* index) {
  const sim::Call* last = nullptr;
  for (std::size_t at = 0; at < run.calls.size(); ++at) {
    if (IsTransfer(run.calls[at]) && run.calls[at].handle == handle) {
      last = &run.calls[at];
      *index = at;
    }
  }
  return last;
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
                                last->bytes.back() == kEndMark;
  const bool has_end_mark = !chain_out->empty() && chain_out->back() == kEndMark;
  if (has_end_mark != end_mark_written) {
    found.push_back(std::string("CHAIN.OUT ") + (has_end_mark ? "has" : "lacks") +
                    " the end mark, its close " + (end_mark_written ? "succeeded" : "failed"));
  }
  const std::string lines = has_end_mark ? chain_out->substr(0, chain_out->size() - 1) : *chain_out;
  if (CleanBody(clean).rfind(lines, 0) != 0) {
    found.push_back("CHAIN.OUT is no prefix of the clean one: " + Shown(chain_out));
  }
}

struct OpenedFile {
  bool door = false;
  dos::Handle handle = 0;
  bool close_refused = false;
  std::size_t opened_at = 0;
};

// Handles still open at the end: only where the program's close was refused, where the
// last write of CHAIN.OUT failed, or where a second failure ended the stop's walk.
void CheckHandles(const Expectation& expected, const FailedCalls& failed, const BoardRun& run,
                  Findings& found) {
  std::map<dos::Handle, OpenedFile> open;
  for (std::size_t index = 0; index < run.calls.size(); ++index) {
    const sim::Call& call = run.calls[index];
    if (IsFileOpen(call) && call.error == 0) {
      open[call.handle] = {call.path == kDoorDosPath, call.handle, false, index};
    } else if (call.service == Service::CloseFile && open.count(call.handle) != 0) {
      if (call.error == 0) {
        open.erase(call.handle);
      } else {
        open[call.handle].close_refused = true;
      }
    }
  }
  std::size_t on_door = 0;
  for (const auto& [handle, file] : open) {
    on_door += file.door ? 1 : 0;
    std::size_t last_index = 0;
    const sim::Call* last = LastTransferOn(run, handle, &last_index);
    const bool write_failed = !file.door && last != nullptr && last_index > file.opened_at &&
                              failed.Failed(last_index);
    if (file.close_refused || write_failed || (file.door && expected.nested_failure)) continue;
    found.push_back(std::string(file.door ? "the door file" : "CHAIN.OUT") + " left open (handle " +
                    std::to_string(handle) + ")");
  }
  if (run.handles_on_door != on_door || run.open_handles != open.size() ||
      run.handles_on_door + run.handles_on_chain_out != run.open_handles) {
    found.push_back("open handles at the end: " + std::to_string(run.open_handles) +
                    ", the calls leave " + std::to_string(open.size()));
  }
}

// Every block taken is given back, but for the door file's when the walk was cut off.
void CheckMemory(const Expectation& expected, const BoardRun& run, Findings& found) {
  const auto taken = std::count_if(run.calls.begin(), run.calls.end(), [](const sim::Call& c) {
    return c.service == Service::AllocateMemory && c.error == 0;
  });
  const auto given_back = std::count_if(run.calls.begin(), run.calls.end(),
                                        [](const sim::Call& c) {
                                          return c.service == Service::FreeMemory;
                                        });
  if (taken - given_back != (expected.nested_failure ? 1 : 0)) {
    found.push_back(std::to_string(taken) + " memory blocks taken, " + std::to_string(given_back) +
                    " given back");
  }
}

void CheckDisk(const BoardRun& run, Findings& found) {
  for (const std::string& target : run.write_targets) {
    const bool inside = std::any_of(std::begin(kWritableDirectories), std::end(kWritableDirectories),
                                    [&target](const char* directory) {
                                      return target.rfind(directory, 0) == 0;
                                    });
    if (!inside) found.push_back("opened for writing outside the board: " + target);
  }
  std::set<std::string> paths;
  for (const auto& [path, bytes] : run.files_before) paths.insert(path);
  for (const auto& [path, bytes] : run.files_after) paths.insert(path);
  for (const std::string& path : paths) {
    if (path == kDoorFile || path == kChainOut) continue;
    const auto before = run.files_before.find(path);
    const auto after = run.files_after.find(path);
    const bool same = before != run.files_before.end() && after != run.files_after.end() &&
                      before->second == after->second;
    if (!same) found.push_back("file touched that is not the program's: " + path);
  }
}

}  // namespace

std::string BytesAsked(const BoardRun& run, dos::Handle handle) {
  std::string bytes;
  for (const sim::Call& call : run.calls) {
    if (call.service == Service::WriteFile && call.handle == handle) bytes += call.bytes;
  }
  return bytes;
}

std::vector<std::string> CheckFaultedRun(const Scenario& scenario, const BoardRun& clean,
                                         const FaultPlan& plan, const BoardRun& run) {
  Expectation expected = Expect(scenario, clean, plan, run);
  // A program may end at a failed read of the door file rather than take it for the
  // file's end; then that report is the one.
  if (expected.read_report &&
      BytesAsked(run, dos::kStandardError) == ReportText(*expected.read_report)) {
    expected.report = expected.read_report;
  }
  const FailedCalls failed(plan, run.calls);
  Findings found;
  CheckEnding(run, found);
  CheckStandardError(failed, run, found);
  if (expected.report) {
    CheckFatalEnd(*expected.report, run, found);
  } else {
    CheckGoingOn(expected, clean, run, found);
  }
  CheckDoorFile(scenario, clean, run, found);
  CheckChainOut(scenario, clean, failed, run, found);
  CheckHandles(expected, failed, run, found);
  CheckMemory(expected, run, found);
  CheckDisk(run, found);
  return found;
}

}  // namespace kvasdorn::sweep
