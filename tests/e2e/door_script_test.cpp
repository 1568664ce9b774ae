// The door script that sysops copy (examples/door.sh), run as they would run it once its
// three paths are set: it starts the door at the caller's speed only when the door file
// was really replaced.
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

constexpr mode_t kExecutable = 0755;

enum class Interpreter { OnPath, Missing, NoProgram };

struct DoorScriptCase {
  const char* name;
  Interpreter interpreter;
  std::vector<std::string> arguments;
  int status;
  bool door_started;
  std::string_view error_part;  // what standard error must hold, besides the rest
};

class DoorScriptTest : public BoardTest, public testing::WithParamInterface<DoorScriptCase> {
 protected:
  void SetUp() override {
    MakeDirectory(dir_ / "node1");
    MakeDirectory(dir_ / "bin");
    WriteFile(DoorFile(), ReadFile(KVASDORN_SAMPLE_DIR "/board/CHAIN.TXT"));
    WriteFile(Door(), "#!/bin/sh\necho \"$1\" > \"$0.speed\"\n");
    ASSERT_EQ(chmod(Door().c_str(), kExecutable), 0);
    ASSERT_EQ(symlink(KVASDORN_BINARY, (dir_ / "bin/kvasdorn").c_str()), 0);
    WriteScript();
  }

  std::string Door() const { return dir_ / "door"; }

  // The example with its board, nodes and door set, the rest as it is shipped.
  void WriteScript() {
    std::istringstream shipped(ReadFile(KVASDORN_EXAMPLES_DIR "/door.sh"));
    std::string script;
    int set = 0;
    for (std::string line; std::getline(shipped, line);) {
      if (line.starts_with("board=")) {
        line = "board='" + Board() + "'", ++set;
      } else if (line.starts_with("nodes=")) {
        line = "nodes=" + dir_.path(), ++set;
      } else if (line.starts_with("door=")) {
        line = "door=" + Door(), ++set;
      }
      script += line + "\n";
    }
    EXPECT_EQ(set, 3) << "the example's three settings moved";
    WriteFile(dir_ / "door.sh", script);
  }

  void PutInterpreter(Interpreter interpreter) {
    const std::string command = dir_ / "bin/kvasdorn-command";
    switch (interpreter) {
      case Interpreter::OnPath:
        ASSERT_EQ(symlink(KVASDORN_COMMAND_BINARY, command.c_str()), 0);
        break;
      case Interpreter::Missing:
        break;
      case Interpreter::NoProgram:
        WriteFile(command, "\x01\x02 no program\n");
        ASSERT_EQ(chmod(command.c_str(), kExecutable), 0);
        break;
    }
  }
};

TEST_P(DoorScriptTest, StartsTheDoorOnlyOnAReplacedDoorFile) {
  const DoorScriptCase& row = GetParam();
  PutInterpreter(row.interpreter);
  const std::string before = ReadFile(DoorFile());
  RunOptions run;
  run.argv = {"/bin/sh", dir_ / "door.sh"};
  run.argv.insert(run.argv.end(), row.arguments.begin(), row.arguments.end());
  run.environment = {"PATH=" + (dir_ / "bin") + ":/usr/bin:/bin"};
  const RunResult result = RunBinary(run);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_status, row.status) << result.standard_error;
  EXPECT_EQ(FileExists(Door() + ".speed"), row.door_started);
  if (row.door_started) {
    EXPECT_EQ(ReadFile(Door() + ".speed"), "2400\n");
    EXPECT_NE(ReadFile(DoorFile()), before) << "the door file was not replaced";
    EXPECT_EQ(result.standard_error, "");
  } else {
    EXPECT_EQ(ReadFile(DoorFile()), before);
    EXPECT_NE(result.standard_error.find(row.error_part), std::string::npos)
        << result.standard_error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Setups, DoorScriptTest,
    testing::Values(
        DoorScriptCase{"InstalledStartsTheDoorAtTheSpeed", Interpreter::OnPath, {"1"}, 0, true, ""},
        DoorScriptCase{"InterpreterNotOnPath",
                       Interpreter::Missing,
                       {"1"},
                       1,
                       false,
                       "kvasdorn-command is not on PATH"},
        DoorScriptCase{"InterpreterThatIsNoProgram",
                       Interpreter::NoProgram,
                       {"1"},
                       1,
                       false,
                       "QV: CHAIN.TXT not updated: COMSPEC names no program (DOS error 11)"},
        DoorScriptCase{"NoNodeNumber", Interpreter::OnPath, {}, 2, false, "usage: door.sh NODE"},
        DoorScriptCase{
            "NodeThatIsNoNumber", Interpreter::OnPath, {"../x"}, 2, false, "usage: door.sh NODE"}),
    testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::e2e
