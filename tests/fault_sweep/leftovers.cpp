// The checks of what a run leaves behind.
#include "fault_sweep/leftovers.h"

#include <algorithm>
#include <map>
#include <set>

namespace kvasdorn::sweep {
namespace {

using sim::Service;

constexpr const char* kWritableDirectories[] = {"C:\\WORK\\", "C:\\ZELK\\"};

struct OpenedFile {
  bool door = false;
  dos::Handle handle = 0;
  bool close_refused = false;
  std::size_t opened_at = 0;
};

}  // namespace

// Handles still open at the end: only where the program's close was refused, where the
// last write of CHAIN.OUT failed, or where a second failure ended the stop's walk.
void CheckHandles(const Expectation& expected, const FailedCalls& failed, const BoardRun& run,
                  Findings& found) {
  std::map<dos::Handle, OpenedFile> open;
  for (std::size_t index = 0; index < run.calls.size(); ++index) {
    const sim::Call& call = run.calls[index];
    if (IsFileOpen(call) && call.error == 0) {
      open[call.handle] = {call.path == run.door_path, call.handle, false, index};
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
    const bool write_failed =
        !file.door && last != nullptr && last_index > file.opened_at && failed.Failed(last_index);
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
    return (c.service == Service::AllocateMemory ||
            c.service == Service::AllocateEnvironmentCopy) &&
           c.error == 0;
  });
  const auto given_back = std::count_if(run.calls.begin(), run.calls.end(), [](const sim::Call& c) {
    return c.service == Service::FreeMemory;
  });
  if (taken - given_back != (expected.nested_failure ? 1 : 0)) {
    found.push_back(std::to_string(taken) + " memory blocks taken, " + std::to_string(given_back) +
                    " given back");
  }
}

void CheckDisk(const BoardRun& run, Findings& found) {
  for (const std::string& target : run.write_targets) {
    const bool inside =
        std::any_of(std::begin(kWritableDirectories), std::end(kWritableDirectories),
                    [&target](const char* directory) { return target.rfind(directory, 0) == 0; });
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

}  // namespace kvasdorn::sweep
