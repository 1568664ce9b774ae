// The DOS cases that the DOSBox suite and the real-DOS suite both run, each written once:
// the door file, the command line, and the POSIX program's run on the same input, whose
// files, status and messages the DOS program must match. A suite's runner puts them on
// its machines with AddCases and AddBoardCases; dos_cases_test.cpp checks them. A new
// shared case is a row here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/board_fixtures.h"
#include "support/dos/dos_harness.h"
#include "support/posix_reference.h"

namespace kvasdorn::testing_support {

std::string SampleBoard();
std::string Door(int lines, std::string speed = "19200", std::string last = "2400");
// The program's command line with `parameter` (none when empty).
std::string Kvasdorn(const DosRunner& runner, std::string_view parameter);

// A run that reaches the COPY: where the board and the working directory lie.
struct CompleteRun {
  std::string name;
  std::string board;  // "C:\\NAME\\ZELK"
  std::string work;
  std::string door;
  std::string parameter;
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::string redirect;  // the rest of the batch line: standard output to C:\NAME\OUT.TXT
  PosixInput posix;      // on `door`
};
// The board C:\NAME\ZELK, run from C:\NAME\WORK.
CompleteRun Complete(std::string name, std::string door = SampleBoard());
// The shared runs, then the runner's own.
std::vector<CompleteRun> CompleteRuns();

// A run whose messages or report the screen shows, after `echoed` lines of the shell.
struct ShownRun {
  std::string name;
  PosixInput input;
  std::string echoed;
};
std::vector<ShownRun> ShownRuns();
// Standard output redirected to C:\NAME\OUT.TXT by the shell.
std::vector<ShownRun> RedirectedRuns();

// A COMSPEC that starts nothing: the run ends by its last line all the same.
struct NoInterpreterRun {
  std::string name;
  std::string comspec_line;
  // The POSIX run's COMSPEC that fails alike: none, or a file that is not there.
  std::optional<std::string> posix_comspec;
};
std::vector<NoInterpreterRun> NoInterpreterRuns();
std::string NoInterpreterDoor();

// The other boards' table, its letters joined to the program's name (KVASDORN.COM/ST) or
// typed as a word of their own (KVASDORN.COM /ST); and the door file's check of each.
using OtherBoardRun = DosBoardRun;
using CheckRun = DosCheckRun;
std::string OtherBoardDirectory(const OtherBoardRun& other);

// Every shared case of CaseSet::kMain, then of kBoards.
void AddCases(DosMachine& machine);
void AddBoardCases(DosMachine& machine);
// The shared cases of kMain whose trap vectors are checked, then the runner's own.
std::vector<std::string> CaseNames();

}  // namespace kvasdorn::testing_support
