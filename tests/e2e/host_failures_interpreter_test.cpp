// The interpreter that COMSPEC names cannot be started, or is killed while it copies:
// the door file is then the old one or the new one, never a part of each, and the exit
// status still comes from the door file's last line.
#include <sys/stat.h>

#include <cstdio>
#include <random>

#include "e2e/host_failures_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e::host_failures {
namespace {

using ::kvasdorn::testing_support::PrintTo;

constexpr mode_t kExecutable = 0755;
constexpr mode_t kNotExecutable = 0644;
constexpr int kStatusFor38400 = 2;
constexpr int kStatusFor2400 = 6;

// --- An interpreter that cannot be started ---

enum class Comspec {
  Unset,
  Empty,
  MissingFile,
  MissingDirectory,
  BareName,
  Directory,
  TextWithExecBits,
  ScriptWithoutExecBits
};

struct ComspecCase {
  const char* name;
  Comspec kind;
  std::string_view cause;  // what the line on standard error says after "not updated: "
};

class UnstartableInterpreterTest : public BoardTest,
                                   public testing::WithParamInterface<ComspecCase> {
 protected:
  // The environment with a COMSPEC that would leave a mark in the test directory if
  // anything ran it.
  std::vector<std::string> MakeEnvironment(Comspec kind) {
    MakeDirectory(dir_ / "TOOLS");
    const std::string mark = "echo ran > " + RanMark() + "\n";
    switch (kind) {
      case Comspec::Unset:
        return {"PATH=/usr/bin:/bin"};
      case Comspec::Empty:
        return {"COMSPEC="};
      case Comspec::MissingFile:
        return {"COMSPEC=" + (dir_ / "TOOLS/kvasdorn-command")};
      case Comspec::MissingDirectory:
        return {"COMSPEC=" + (dir_ / "NONE/kvasdorn-command")};
      case Comspec::BareName:
        // No PATH search: a bare name is looked for in the working directory only.
        return {"PATH=" + std::string(KVASDORN_COMMAND_BINARY)
                              .substr(0, std::string(KVASDORN_COMMAND_BINARY).rfind('/')),
                "COMSPEC=kvasdorn-command"};
      case Comspec::Directory:
        return {"COMSPEC=" + (dir_ / "TOOLS")};
      case Comspec::TextWithExecBits:
        return {"COMSPEC=" + Tool("command.txt", mark, kExecutable)};
      case Comspec::ScriptWithoutExecBits:
        return {"COMSPEC=" + Tool("command.sh", "#!/bin/sh\n" + mark, kNotExecutable)};
    }
    return {};
  }

  std::string Tool(const std::string& name, const std::string& text, mode_t mode) {
    const std::string path = dir_ / ("TOOLS/" + name);
    WriteFile(path, text);
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    return path;
  }

  std::string RanMark() const { return dir_ / "RAN"; }
};

// Not even a shell may be asked to run a text that is no program: nothing runs at all,
// and the one line on standard error says so.
TEST_P(UnstartableInterpreterTest, DoorFileStaysStatusFollowsLastLineAndTheSysopIsTold) {
  const ComspecCase& row = GetParam();
  const std::vector<std::string> lines = DoorLines(33, 0, "38400");
  WriteFile(DoorFile(), AsDosText(lines));
  const RunResult result = RunBinary(KvasdornOptions(MakeEnvironment(row.kind)));
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_status, kStatusFor38400);
  EXPECT_EQ(ReadFile(DoorFile()), AsDosText(lines));
  EXPECT_EQ(ReadFile(ChainOut()), AsChainOut(Corrected(lines)));
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "QV: CHAIN.TXT not updated: " + std::string(row.cause) + "\r\n");
  EXPECT_FALSE(FileExists(RanMark())) << "the COMSPEC file was run";
  EXPECT_EQ(ListDirectory(Node()), std::vector<std::string>{"CHAIN.OUT"});
}

INSTANTIATE_TEST_SUITE_P(
    Comspecs, UnstartableInterpreterTest,
    testing::Values(
        ComspecCase{"Unset", Comspec::Unset, "COMSPEC not set"},
        ComspecCase{"Empty", Comspec::Empty, "COMSPEC is empty"},
        ComspecCase{"MissingFile", Comspec::MissingFile, "COMSPEC program not found (DOS error 2)"},
        ComspecCase{"MissingDirectory", Comspec::MissingDirectory,
                    "COMSPEC path not found (DOS error 3)"},
        ComspecCase{"BareNameIsNotSearchedInPath", Comspec::BareName,
                    "COMSPEC program not found (DOS error 2)"},
        ComspecCase{"Directory", Comspec::Directory, "COMSPEC program access denied (DOS error 5)"},
        ComspecCase{"TextWithExecBitsButNoProgram", Comspec::TextWithExecBits,
                    "COMSPEC names no program (DOS error 11)"},
        ComspecCase{"ScriptWithoutExecBits", Comspec::ScriptWithoutExecBits,
                    "COMSPEC program access denied (DOS error 5)"}),
    ::kvasdorn::testing_support::RowName());

// --- An interpreter killed while it copies ---

// Large enough that the copy takes a while, so that the kills land before, inside and
// after it.
constexpr int kLargeDoorLines = 48000;
constexpr std::size_t kLargeLineWidth = 70;
constexpr int kKilledRuns = 16;
constexpr double kDelayStepMilliseconds = 2.5;
constexpr std::uint32_t kDelaySeed = 5;
constexpr std::string_view kTemporaryPrefix = ".kvasdorn-copy-";

// Starts kvasdorn-command with the program's arguments and SIGKILLs it after the delay;
// the shell's own word on the killed job stays off standard error.
std::string KillingWrapper(double delay_seconds) {
  char delay[32];
  std::snprintf(delay, sizeof delay, "%.4f", delay_seconds);
  return std::string("#!/bin/sh\n") + "\"" KVASDORN_COMMAND_BINARY "\" \"$@\" &\n" + "child=$!\n" +
         "/bin/sleep " + delay + "\n" + "kill -KILL \"$child\" 2>/dev/null\n" +
         "wait \"$child\" 2>/dev/null\n" + "exit 0\n";
}

// Where two byte strings first differ, for a message that does not print megabytes.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

class KilledInterpreterTest : public BoardTest {
 protected:
  // Removes what a killed copy left beside the door file, and says how much it was;
  // anything else there fails the test.
  int ClearLeftovers() {
    int left = 0;
    for (const std::string& name : ListDirectory(dir_ / "ZELK")) {
      if (name == "CHAIN.TXT") continue;
      EXPECT_TRUE(name.starts_with(kTemporaryPrefix)) << "stray file " << name;
      std::remove((dir_ / ("ZELK/" + name)).c_str());
      ++left;
    }
    return left;
  }
};

TEST_F(KilledInterpreterTest, DoorFileIsOldOrNewNeverAMixture) {
  const std::vector<std::string> lines = DoorLines(kLargeDoorLines, kLargeLineWidth);
  const std::string old_door = AsDosText(lines);
  const std::string new_door = AsChainOut(Corrected(lines));
  const std::string wrapper = dir_ / "killing-comspec";
  std::mt19937 generator(kDelaySeed);
  std::uniform_real_distribution<double> within_step(0.0, kDelayStepMilliseconds);
  int kept_old = 0;
  int got_new = 0;
  int temporary_left = 0;
  for (int run = 0; run < kKilledRuns; ++run) {
    const double delay_ms = run * kDelayStepMilliseconds + within_step(generator);
    WriteFile(DoorFile(), old_door);
    WriteFile(wrapper, KillingWrapper(delay_ms / 1000.0));
    ASSERT_EQ(chmod(wrapper.c_str(), kExecutable), 0);

    // A kill that lands while a sanitized build's leak check stops the dying process's
    // threads makes the check report on standard error; other builds ignore this.
    const RunResult result =
        RunBinary(KvasdornOptions({"COMSPEC=" + wrapper, "ASAN_OPTIONS=detect_leaks=0"}));
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.exit_status, kStatusFor2400) << "kill after " << delay_ms << " ms";
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(ReadFile(ChainOut()), new_door);

    const std::string door = ReadFile(DoorFile());
    const bool is_old = door == old_door;
    const bool is_new = door == new_door;
    EXPECT_TRUE(is_old || is_new) << "kill after " << delay_ms << " ms left " << door.size()
                                  << " bytes, apart from the old at "
                                  << FirstDifference(door, old_door) << " and from the new at "
                                  << FirstDifference(door, new_door);
    kept_old += is_old;
    got_new += is_new;
    const int left = ClearLeftovers();
    temporary_left += left;
    std::printf("[ killed   ] after %6.2f ms: door file %s, %d temporary file(s) left\n", delay_ms,
                is_old ? "old" : (is_new ? "new" : "MIXED"), left);
  }
  std::printf("[ killed   ] %d runs: %d old, %d new, %d temporary file(s) left in all\n",
              kKilledRuns, kept_old, got_new, temporary_left);
  RecordProperty("kept_old", kept_old);
  RecordProperty("got_new", got_new);
  RecordProperty("temporary_left", temporary_left);
}

}  // namespace
}  // namespace kvasdorn::e2e::host_failures
