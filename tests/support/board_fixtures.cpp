// Reading the fixtures of other boards and their table of expected runs.
#include "support/board_fixtures.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace kvasdorn::testing_support {
namespace {

constexpr std::string_view kTable = "expected.txt";
constexpr std::string_view kAdviceTable = "check.txt";
constexpr std::string_view kNoneServe = "none";
constexpr std::string_view kNoLetters = "-";
constexpr std::string_view kReplaced = "replaced";
constexpr std::string_view kKept = "kept";

std::string FixturePath(std::string_view file) {
  return std::string(KVASDORN_BOARD_FIXTURES) + "/" + std::string(file);
}

std::string Stem(const std::string& board) { return board.substr(0, board.find('.')); }

BoardRun ParseRow(const std::string& line) {
  std::istringstream fields(line);
  BoardRun run;
  std::string door;
  if (!(fields >> run.board >> run.letters >> run.status >> door >> run.chain_out) ||
      (door != kReplaced && door != kKept)) {
    throw std::runtime_error("a row of the board table that says nothing clear: " + line);
  }
  if (run.letters == kNoLetters) run.letters.clear();
  run.replaced = door == kReplaced;
  run.name = Stem(run.board) + "_" + (run.letters.empty() ? "none" : run.letters);
  return run;
}

// The lines of a table of this directory that are rows.
std::vector<std::string> TableRows(std::string_view table) {
  std::istringstream lines(BoardFixture(table));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.front() != '#') rows.push_back(line);
  }
  if (rows.empty()) throw std::runtime_error(std::string(table) + " holds no row");
  return rows;
}

BoardAdvice ParseAdvice(const std::string& line) {
  std::istringstream fields(line);
  BoardAdvice advice;
  if (!(fields >> advice.board >> advice.letters)) {
    throw std::runtime_error("a row of the check's table that says nothing clear: " + line);
  }
  advice.name = Stem(advice.board);
  advice.served = advice.letters != kNoneServe;
  if (advice.letters == kNoLetters || !advice.served) advice.letters.clear();
  return advice;
}

}  // namespace

std::vector<BoardAdvice> BoardAdvices() {
  std::vector<BoardAdvice> advices;
  for (const std::string& row : TableRows(kAdviceTable)) advices.push_back(ParseAdvice(row));
  return advices;
}

std::vector<DosCheckRun> DosCheckRuns() {
  std::vector<DosCheckRun> runs;
  for (const BoardAdvice& advice : BoardAdvices()) {
    runs.push_back({"CHK" + std::to_string(runs.size() + 1), advice.board, ""});
  }
  runs.push_back({"CHKST", "zelk37_lf.txt", "ST"});
  return runs;
}

std::string DosCheckTail(const DosCheckRun& check) {
  const std::string board = "\\" + check.name + "\\ZELK\\";
  if (check.letters.empty()) return " /? " + board;
  return "/?" + check.letters + " " + board;
}

BoardRun RunOfTable(const std::string& board, const std::string& letters) {
  for (const BoardRun& run : BoardRuns()) {
    if (run.board == board && run.letters == letters) return run;
  }
  throw std::runtime_error("no run of " + board + " with '" + letters + "' in the table");
}

std::vector<BoardRun> BoardRuns() {
  std::vector<BoardRun> runs;
  for (const std::string& row : TableRows(kTable)) runs.push_back(ParseRow(row));
  return runs;
}

std::vector<DosBoardRun> DosBoardRuns() {
  std::vector<DosBoardRun> runs;
  std::vector<std::string> boards;
  for (const BoardRun& run : BoardRuns()) {
    if (boards.empty() || boards.back() != run.board) boards.push_back(run.board);
    const std::string stem = "B" + std::to_string(boards.size()) + run.letters;
    if (run.letters.empty()) {
      runs.push_back({stem, run, false});
      continue;
    }
    runs.push_back({stem + "J", run, true});
    runs.push_back({stem + "W", run, false});
  }
  return runs;
}

std::string BoardFixture(std::string_view file) {
  std::ifstream in(FixturePath(file), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + FixturePath(file));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kvasdorn::testing_support
