// The boards the fault sweep runs on, and one run of the whole program on such a board
// with everything a later check looks at taken down.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fault_sweep/fault_plan.h"
#include "sim/simulated_pc.h"

namespace kvasdorn::sweep {

inline constexpr const char* kDoorFile = "C:\\ZELK\\CHAIN.TXT";
inline constexpr const char* kChainOut = "C:\\WORK\\CHAIN.OUT";
inline constexpr const char* kDoorDosPath = "c:\\zelk\\chain.txt";
inline constexpr int kFatalStatus = 99;

// One board: the door file's bytes and, when there is one, a CHAIN.OUT left from before.
struct Scenario {
  const char* name;
  std::string door_text;
  std::optional<std::string> old_chain_out;
  int clean_status;       // the exit status of the run that meets no fault
  std::string chain_out;  // what that run leaves in CHAIN.OUT
  std::string letters;    // option letters typed before the board directory; mostly none
};

// The letters and the board directory as a DOS tail gives them: "/ST \ZELK\".
std::string BoardTail(const Scenario& scenario);

void PrintTo(const Scenario& scenario, std::ostream* out);

// Files beside the door file and elsewhere on the disk that no run may touch, by their
// DOS names.
const std::map<std::string, std::string>& Bystanders();

std::vector<Scenario> SweepScenarios();

// What the interpreter found when EXEC started it.
struct ExecSnapshot {
  std::optional<std::string> chain_out;
  std::size_t handles_on_door = 0;
  std::uint8_t result = 0;
};

struct BoardRun {
  int status = -1;
  std::string door_path = kDoorDosPath;  // the path the program opens the door file by
  std::vector<sim::Call> calls;
  std::string standard_output;  // what reached handle 1
  std::string standard_error;   // what reached handle 2
  // Files by their DOS names ("C:\\ZELK\\CHAIN.TXT").
  std::map<std::string, std::string> files_before;
  std::map<std::string, std::string> files_after;
  // The full path of every file the program opened for writing or created.
  std::vector<std::string> write_targets;
  std::size_t open_handles = 0;
  std::size_t handles_on_door = 0;
  std::size_t handles_on_chain_out = 0;
  bool fault_reached = false;
  bool traps_restored = false;
  std::optional<ExecSnapshot> exec;

  std::optional<std::string> ChainOut() const;
  std::optional<std::string> DoorFile() const;
};

// Runs the program on the board, with `plan` injected when there is one.
BoardRun RunBoard(const Scenario& scenario, const FaultPlan* plan);

}  // namespace kvasdorn::sweep
