// The door files of other boards in tests/fixtures/boards and the table there of what
// each must give when run with option letters: one table for the suites of every host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::testing_support {

// One row of tests/fixtures/boards/expected.txt.
struct BoardRun {
  std::string name;     // the board and the letters, as a test's name: thirty_crlf_ST
  std::string board;    // the door file's fixture
  std::string letters;  // empty for none
  int status = -1;
  bool replaced = false;  // else the door file is kept and the two short messages shown
  std::string chain_out;  // the fixture CHAIN.OUT must equal
};

// Every row of the table, in its order. Throws when the table cannot be read.
std::vector<BoardRun> BoardRuns();

// A row as the DOS suites run it, in a directory of its own named for a DOS shell: B, the
// board's number, the letters, and J when they follow the program's name or W when they
// are a word of their own (each row with letters is run both ways).
struct DosBoardRun {
  std::string name;
  BoardRun run;
  bool joined = false;
};
std::vector<DosBoardRun> DosBoardRuns();

// One row of tests/fixtures/boards/check.txt: what the door file's check advises.
struct BoardAdvice {
  std::string name;  // the board, as a test's name
  std::string board;
  std::string letters;  // empty for none needed
  bool served = true;   // else the check says that no letters serve
};
std::vector<BoardAdvice> BoardAdvices();

// The door file's check of each board as the DOS suites ask for it, in a directory of its
// own: CHK and the board's number, asked as a DOS user asks (KVASDORN /? \CHK1\ZELK\);
// and CHKST, a board checked with ST joined to the question (KVASDORN/?ST \CHKST\ZELK\).
struct DosCheckRun {
  std::string name;
  std::string board;
  std::string letters;
};
std::vector<DosCheckRun> DosCheckRuns();
// What follows the program's name on the command line.
std::string DosCheckTail(const DosCheckRun& check);

// The row of the runs' table for `board` run with `letters`; throws when there is none.
BoardRun RunOfTable(const std::string& board, const std::string& letters);

// The bytes of a file of tests/fixtures/boards. Throws when it cannot be read.
std::string BoardFixture(std::string_view file);

// The two messages of a door file too short, as the program writes them.
inline constexpr std::string_view kShortDoorMessages =
    "Reached end of Chain.txt.\r\n You need a newer version of ZELK\r\n";

}  // namespace kvasdorn::testing_support
