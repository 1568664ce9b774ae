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

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::e2e {

// The DOS way of naming a host path on this host: C: is the root, backslashes between.
std::string DosName(std::string host_path);

// A fresh directory under /tmp (or $TMPDIR), removed with everything in it when the
// object goes, modes that the test took away given back first.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `relative` inside the directory ("ZELK/CHAIN.TXT").
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

// Files as bytes. WriteFile creates or empties the file; ReadFile of a missing file
// throws std::runtime_error.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);  // any entry, a dangling symlink included
void MakeDirectory(const std::string& path, mode_t mode = 0755);
// The names in `directory`, sorted by byte, "." and ".." left out.
std::vector<std::string> ListDirectory(const std::string& directory);
// The permission bits (07777) of `path`.
mode_t FileMode(const std::string& path);

// A tmpfs mounted at `directory` (created if missing) with `options` such as
// "size=64k", unmounted when the object goes. Mount gives nothing when this process may
// not mount one (not root, no tmpfs): skip the test then.
class MountedTmpfs {
 public:
  static std::unique_ptr<MountedTmpfs> Mount(const std::string& directory,
                                             const std::string& options);
  // Takes over the mount at `directory`.
  explicit MountedTmpfs(std::string directory) : directory_(std::move(directory)) {}
  ~MountedTmpfs();
  MountedTmpfs(const MountedTmpfs&) = delete;
  MountedTmpfs& operator=(const MountedTmpfs&) = delete;

 private:
  std::string directory_;
};

// Where one standard stream of the child is connected.
struct Stream {
  enum class Kind {
    kCapture,     // output: captured into RunResult; input: fed from RunOptions::input
    kInherit,     // the test process's own stream
    kFile,        // output: created or emptied (or appended to); input: read from it
    kDevNull,     // /dev/null
    kDevFull,     // /dev/full: every write fails with ENOSPC
    kClosedPipe,  // a pipe whose other end is already closed: EPIPE on write, EOF on read
    kClosed,      // no descriptor at all: the child starts with this stream not open
  };
  Kind kind = Kind::kCapture;
  std::string path;     // for kFile
  bool append = false;  // for kFile as output

  static Stream Capture() { return {}; }
  static Stream Inherit() { return {Kind::kInherit, {}, false}; }
  static Stream File(std::string path) { return {Kind::kFile, std::move(path), false}; }
  static Stream AppendTo(std::string path) { return {Kind::kFile, std::move(path), true}; }
  static Stream DevNull() { return {Kind::kDevNull, {}, false}; }
  static Stream DevFull() { return {Kind::kDevFull, {}, false}; }
  static Stream ClosedPipe() { return {Kind::kClosedPipe, {}, false}; }
  static Stream Closed() { return {Kind::kClosed, {}, false}; }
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
  // Run as this user and group (needs root); for permission tests.
  std::optional<uid_t> user;
  std::optional<gid_t> group;
};

struct RunResult {
  int start_error = 0;  // errno when the program could not be started (then nothing ran)
  bool exited = false;  // ended by exit (else by a signal)
  int exit_status = -1;
  int signal = 0;
  std::string standard_output;  // what a captured standard output received
  std::string standard_error;
};

// Starts the program with SIGPIPE at its default and no signal blocked, waits for it to
// end, and returns what it did. Throws std::runtime_error when a redirection cannot be
// set up in the test process.
RunResult RunBinary(const RunOptions& options);

}  // namespace kvasdorn::e2e
