// Support for end-to-end tests that run the built binaries as real processes: a fresh
// temporary directory, files as bytes, a small tmpfs to fill, and running a program with
// an exact argument list, environment, working directory and standard streams, capturing
// what it writes and how it ended.
//
// Typical use:
//   TempDir dir;
//   WriteFile(dir / "CHAIN.TXT", "...");
//   RunOptions run;
//   run.argv = {KVASDORN_BINARY, "\\ZELK\\"};
//   run.environment = {"COMSPEC=" KVASDORN_COMMAND_BINARY};
//   run.working_directory = dir.path();
//   RunResult result = RunBinary(run);
//   EXPECT_EQ(result.exit_status, 6);
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/host_files.h"

namespace kvasdorn::e2e {

// The DOS way of naming a host path on this host: C: is the root, backslashes between.
std::string DosName(std::string host_path);

using testing_support::FileExists;
using testing_support::FileMode;
using testing_support::ListDirectory;
using testing_support::MakeDirectory;
using testing_support::MountedTmpfs;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Where one standard stream of the child is connected.
struct Stream {
  enum class Kind {
    Capture,     // output: captured into RunResult; input: fed from RunOptions::input
    Inherit,     // the test process's own stream
    File,        // output: created or emptied (or appended to); input: read from it
    DevNull,     // /dev/null
    DevFull,     // /dev/full: every write fails with ENOSPC
    ClosedPipe,  // a pipe whose other end is already closed: EPIPE on write, EOF on read
    Closed,      // no descriptor at all: the child starts with this stream not open
  };
  Kind kind = Kind::Capture;
  std::string path;     // for Kind::File
  bool append = false;  // for Kind::File as output

  static Stream Capture() { return {}; }
  static Stream Inherit() { return {Kind::Inherit, {}, false}; }
  static Stream File(std::string path) { return {Kind::File, std::move(path), false}; }
  static Stream AppendTo(std::string path) { return {Kind::File, std::move(path), true}; }
  static Stream DevNull() { return {Kind::DevNull, {}, false}; }
  static Stream DevFull() { return {Kind::DevFull, {}, false}; }
  static Stream ClosedPipe() { return {Kind::ClosedPipe, {}, false}; }
  static Stream Closed() { return {Kind::Closed, {}, false}; }
};

struct RunOptions {
  // argv[0] is the program's path, used as it is (no PATH search), and also its argv[0].
  std::vector<std::string> argv;
  // Exactly these name=value entries, in this order; nothing is added.
  std::vector<std::string> environment;
  // Empty: the test process's own working directory.
  std::string working_directory;
  Stream standard_input = Stream::DevNull();
  std::string input;  // bytes for a captured standard input
  Stream standard_output = Stream::Capture();
  Stream standard_error = Stream::Capture();
  std::optional<mode_t> umask;  // the child's umask; else the test process's
  // Run as this user and group (needs root); for permission tests. The built programs
  // named in argv or as an environment entry's value then run from copies open to them.
  std::optional<uid_t> user;
  std::optional<gid_t> group;
  std::vector<gid_t> supplementary_groups;  // with `user`: the only ones it keeps
  // The largest file the program may write (ulimit -f), in bytes; else no limit.
  std::optional<std::uint64_t> file_size_limit;
  // When not 0: the program is ended by SIGALRM after this many seconds, so that a test
  // of something that must not block fails instead of hanging.
  unsigned time_limit_seconds = 0;
};

struct RunResult {
  int start_error = 0;  // errno when the program could not be started (then nothing ran)
  bool exited = false;  // ended by exit (else by a signal)
  int exit_status = -1;
  int signal = 0;
  std::string standard_output;  // what a captured standard output received
  std::string standard_error;
};

// Starts the program with SIGPIPE and SIGXFSZ at their defaults and no signal blocked,
// waits for it to end, and returns what it did. Throws std::runtime_error when a
// redirection cannot be set up in the test process.
RunResult RunBinary(const RunOptions& options);

// What kvasdorn-command prints for a copy made and for a copy refused.
inline constexpr std::string_view kCopied = "        1 file(s) copied\n";
inline constexpr std::string_view kNotCopied = "        0 file(s) copied\n";
// kvasdorn's two messages for a door file of fewer than 31 lines.
inline constexpr std::string_view kShortMessages =
    "Reached end of Chain.txt.\r\n You need a newer version of ZELK\r\n";

// A board directory ZELK/ and a node's working directory NODE/, apart, in a fresh
// temporary directory that other users may enter; kvasdorn runs in NODE with the board
// as its parameter and kvasdorn-command as COMSPEC.
class BoardTest : public testing::Test {
 protected:
  BoardTest();

  std::string Board(const std::string& directory = "ZELK") const {
    return DosName(dir_ / directory) + "\\";
  }
  std::string DoorFile() const { return dir_ / "ZELK/CHAIN.TXT"; }
  std::string Node() const { return dir_ / "NODE"; }
  std::string ChainOut() const { return dir_ / "NODE/CHAIN.OUT"; }

  RunOptions KvasdornOptions(std::vector<std::string> environment = {
                                 "COMSPEC=" KVASDORN_COMMAND_BINARY}) const;
  RunResult Kvasdorn(std::vector<std::string> arguments,
                     std::vector<std::string> environment = {"COMSPEC=" KVASDORN_COMMAND_BINARY});
  // Writes the door file from `lines` and runs on the board.
  RunResult RunOnDoor(const std::vector<std::string>& lines);

  TempDir dir_;
  unsigned time_limit_seconds_ = 0;  // for every run; 0: none
};

}  // namespace kvasdorn::e2e
