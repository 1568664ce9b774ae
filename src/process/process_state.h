// The state of the whole process, shared by every part of the program. There is no
// other: each run, real or simulated, builds one of these.
#pragma once

#include <bitset>
#include <cstdint>

#include "dos/dos.h"
#include "process/console.h"
#include "process/termination.h"

namespace kvasdorn {

struct SavedTraps {
  dos::FarPointer divide_error;
  dos::FarPointer overflow;
  bool saved = false;
  bool installed = false;  // the program's own are in the vectors now
};

struct ProcessState {
  explicit ProcessState(dos::Dos& host) : dos(host) {}
  ProcessState(const ProcessState&) = delete;
  ProcessState& operator=(const ProcessState&) = delete;

  dos::Dos& dos;
  // Set by the installing of the result (the speed's status) and by AbortProgram (99);
  // read by nothing but StopProgram.
  std::uint16_t return_code = 0;
  FileRegistry file_registry;
  ConsoleState console;
  bool fatal_mark = false;
  SavedTraps saved_traps;
  std::bitset<26> options;  // set by an option group; app/option_letters.h reads them
  bool door_check = false;  // the tail asked for the door file's check (app/door_check.h)
};

}  // namespace kvasdorn
