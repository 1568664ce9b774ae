// The POSIX program in a fresh directory: the board ZELK/ and the node NODE/, apart.
#include "support/posix_reference.h"

#include <stdexcept>

#include "e2e/e2e_support.h"

namespace kvasdorn::testing_support {

std::optional<std::string> ReadIfThere(const std::string& path) {
  if (!testing_support::FileExists(path)) return std::nullopt;
  return testing_support::ReadFile(path);
}

PosixOutcome RunPosix(const PosixInput& input) {
  testing_support::TempDir dir;
  testing_support::MakeDirectory(dir / "NODE");
  if (input.door) {
    testing_support::MakeDirectory(dir / "ZELK");
    testing_support::WriteFile(dir / "ZELK/CHAIN.TXT", *input.door);
  }
  if (input.chain_out) testing_support::WriteFile(dir / "NODE/CHAIN.OUT", *input.chain_out);
  e2e::RunOptions run;
  run.argv = {KVASDORN_BINARY};
  run.argv.insert(run.argv.end(), input.before_parameter.begin(), input.before_parameter.end());
  const std::string board = e2e::DosName(dir / "ZELK") + "\\";
  if (input.parameter) run.argv.push_back(board + input.after_parameter);
  if (input.comspec) {
    run.environment = {"COMSPEC=" + input.comspec_path.value_or(KVASDORN_COMMAND_BINARY)};
  }
  run.working_directory = dir / "NODE";
  const e2e::RunResult result = e2e::RunBinary(run);
  return {result.exited ? result.exit_status : -1,
          result.standard_output,
          result.standard_error,
          ReadIfThere(dir / "NODE/CHAIN.OUT"),
          ReadIfThere(dir / "ZELK/CHAIN.TXT"),
          board};
}

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

}  // namespace

std::string DosCheckReport(const DosCheckRun& check) {
  std::vector<std::string> before = {"--check"};
  if (!check.letters.empty()) before.push_back("/" + check.letters);
  const PosixOutcome posix = RunPosix(CheckOf(BoardFixture(check.board), before));
  if (posix.status != 0) throw std::runtime_error("the POSIX check failed: " + posix.error);
  const std::string dos_board = "\\" + check.name + "\\ZELK\\";
  std::string report = posix.output;
  ReplaceAll(report, "'" + posix.board + "'", dos_board);
  ReplaceAll(report, posix.board, dos_board);
  ReplaceAll(report, "use: kvasdorn ", "use: KVASDORN ");
  ReplaceAll(report, "do not run kvasdorn ", "do not run KVASDORN ");
  return report;
}

}  // namespace kvasdorn::testing_support
