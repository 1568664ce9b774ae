// The simulated PC set up for runs on a board: COMSPEC naming the simulated interpreter,
// the door file in C:\ZELK\, the program started in C:\WORK\.
#pragma once

#include <string>

#include "sim/sim_interpreter.h"
#include "sim/simulated_pc.h"

namespace kvasdorn::testing_support {

inline constexpr const char* kBoardInterpreter = "C:\\COMMAND.COM";
inline constexpr const char* kBoardDoorFile = "C:\\ZELK\\CHAIN.TXT";
inline constexpr const char* kBoardChainOut = "C:\\WORK\\CHAIN.OUT";

class BoardPc {
 public:
  BoardPc() {
    pc_.SetEnvironment({"PATH=C:\\DOS", std::string("COMSPEC=") + kBoardInterpreter});
    pc_.Disk().SetCurrentDirectory('C', "\\WORK");
    pc_.InstallProgram(kBoardInterpreter, sim::CommandInterpreter());
  }
  int Run(const std::string& tail, const std::string& door) {
    pc_.Disk().AddFile(kBoardDoorFile, door);
    pc_.SetCommandTail(tail);
    return pc_.RunProgram();
  }
  sim::SimulatedPc& Pc() { return pc_; }
  std::string ChainOut() { return pc_.Disk().File(kBoardChainOut).value_or("<none>"); }
  std::string Door() { return pc_.Disk().File(kBoardDoorFile).value_or("<none>"); }

 private:
  sim::SimulatedPc pc_;
};

}  // namespace kvasdorn::testing_support
