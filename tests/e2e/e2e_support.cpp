// The end-to-end tests' processes and files on the real system.
#include "e2e/e2e_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "e2e/reachable_programs.h"
#include "support/door_text.h"

namespace kvasdorn::e2e {

namespace {

constexpr int kNoDescriptor = -1;
constexpr mode_t kReachableDirectory = 0755;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void CloseOnExec(int descriptor) { fcntl(descriptor, F_SETFD, FD_CLOEXEC); }

struct Pipe {
  int read = kNoDescriptor;
  int write = kNoDescriptor;
};

Pipe MakePipe() {
  int ends[2];
  if (pipe(ends) != 0) Fail("pipe");
  CloseOnExec(ends[0]);
  CloseOnExec(ends[1]);
  return {ends[0], ends[1]};
}

void CloseIfOpen(int& descriptor) {
  if (descriptor != kNoDescriptor) close(descriptor);
  descriptor = kNoDescriptor;
}

// One standard stream: the descriptor the child gets, and the test's end of a capture.
struct Connection {
  int child = kNoDescriptor;
  int parent = kNoDescriptor;
  bool closed_in_child = false;
};

int OpenOrFail(const std::string& path, int flags) {
  const int descriptor = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (descriptor < 0) Fail("open " + path);
  return descriptor;
}

Connection Connect(const Stream& stream, bool is_input) {
  switch (stream.kind) {
    case Stream::Kind::Inherit:
      return {};
    case Stream::Kind::Closed:
      return {kNoDescriptor, kNoDescriptor, true};
    case Stream::Kind::File:
      return {OpenOrFail(
                  stream.path,
                  is_input ? O_RDONLY : O_WRONLY | O_CREAT | (stream.append ? O_APPEND : O_TRUNC)),
              kNoDescriptor};
    case Stream::Kind::DevNull:
      return {OpenOrFail("/dev/null", is_input ? O_RDONLY : O_WRONLY), kNoDescriptor};
    case Stream::Kind::DevFull:
      return {OpenOrFail("/dev/full", is_input ? O_RDONLY : O_WRONLY), kNoDescriptor};
    case Stream::Kind::ClosedPipe: {
      Pipe ends = MakePipe();
      if (is_input) {
        close(ends.write);
        return {ends.read, kNoDescriptor};
      }
      close(ends.read);
      return {ends.write, kNoDescriptor};
    }
    case Stream::Kind::Capture:
      break;
  }
  const Pipe ends = MakePipe();
  return is_input ? Connection{ends.read, ends.write} : Connection{ends.write, ends.read};
}

std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Between fork and exec: async-signal-safe calls only.
[[noreturn]] void BecomeChild(const RunOptions& options, const Connection (&streams)[3], int report,
                              char* const* argv, char* const* envp) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &default_action, nullptr);
  sigaction(SIGXFSZ, &default_action, nullptr);
  sigaction(SIGALRM, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  bool ready = true;
  for (int target = 0; target < 3 && ready; ++target) {
    const int source = streams[target].child;
    if (source == kNoDescriptor) continue;
    if (source == target) {
      fcntl(target, F_SETFD, 0);
    } else if (dup2(source, target) < 0) {
      ready = false;
    }
  }
  // Only once every stream is in place, so that no source descriptor goes with it.
  for (int target = 0; target < 3; ++target) {
    if (streams[target].closed_in_child) close(target);
  }
  if (options.umask) umask(*options.umask);
  if (options.file_size_limit) {
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ready = false;
  }
  // Root's supplementary groups would otherwise go along and open what the modes close.
  if (ready && options.user &&
      setgroups(options.supplementary_groups.size(), options.supplementary_groups.data()) != 0) {
    ready = false;
  }
  if (ready && options.group && setgid(*options.group) != 0) ready = false;
  if (ready && options.user && setuid(*options.user) != 0) ready = false;
  if (ready && !options.working_directory.empty() &&
      chdir(options.working_directory.c_str()) != 0) {
    ready = false;
  }
  if (ready && options.time_limit_seconds != 0) alarm(options.time_limit_seconds);
  if (ready) execve(argv[0], argv, envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t reported = write(report, &error, sizeof error);
  _exit(127);
}

// Feeds the input and drains both outputs together, so that no pipe fills up.
void Exchange(Connection (&streams)[3], std::string_view input, RunResult& result) {
  std::size_t fed = 0;
  if (streams[0].parent != kNoDescriptor && input.empty()) CloseIfOpen(streams[0].parent);
  for (;;) {
    std::vector<pollfd> watched;
    if (streams[0].parent != kNoDescriptor) watched.push_back({streams[0].parent, POLLOUT, 0});
    if (streams[1].parent != kNoDescriptor) watched.push_back({streams[1].parent, POLLIN, 0});
    if (streams[2].parent != kNoDescriptor) watched.push_back({streams[2].parent, POLLIN, 0});
    if (watched.empty()) return;
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (const pollfd& ready : watched) {
      if (ready.revents == 0) continue;
      if (ready.fd == streams[0].parent) {
        const ssize_t put = write(ready.fd, input.data() + fed, input.size() - fed);
        if (put > 0) fed += static_cast<std::size_t>(put);
        if (put < 0 || fed == input.size()) CloseIfOpen(streams[0].parent);
        continue;
      }
      char block[4096];
      const ssize_t got = read(ready.fd, block, sizeof block);
      const bool is_output = ready.fd == streams[1].parent;
      if (got <= 0) {
        CloseIfOpen(is_output ? streams[1].parent : streams[2].parent);
        continue;
      }
      (is_output ? result.standard_output : result.standard_error).append(block, got);
    }
  }
}

// The test process must survive writing to a child that stopped reading.
class IgnoringSigpipe {
 public:
  IgnoringSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~IgnoringSigpipe() { sigaction(SIGPIPE, &saved_, nullptr); }
  IgnoringSigpipe(const IgnoringSigpipe&) = delete;
  IgnoringSigpipe& operator=(const IgnoringSigpipe&) = delete;

 private:
  struct sigaction saved_ {};
};

// The built programs named in the arguments or as an entry's value (COMSPEC) are run
// from copies that the other user can reach.
void OpenToOtherUser(std::vector<std::string>& arguments, std::vector<std::string>& environment) {
  for (std::string& argument : arguments) argument = ReachableByOthers(argument);
  for (std::string& entry : environment) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    entry = entry.substr(0, equals + 1) + ReachableByOthers(entry.substr(equals + 1));
  }
}

}  // namespace

RunResult RunBinary(const RunOptions& options) {
  if (options.argv.empty()) throw std::runtime_error("RunBinary needs argv[0]");
  const IgnoringSigpipe ignoring;
  std::vector<std::string> arguments = options.argv;
  std::vector<std::string> environment = options.environment;
  if (options.user) OpenToOtherUser(arguments, environment);
  const std::vector<char*> argv = NullTerminated(arguments);
  const std::vector<char*> envp = NullTerminated(environment);
  Connection streams[3] = {Connect(options.standard_input, true),
                           Connect(options.standard_output, false),
                           Connect(options.standard_error, false)};
  Pipe report = MakePipe();
  const pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) BecomeChild(options, streams, report.write, argv.data(), envp.data());
  CloseIfOpen(report.write);
  for (Connection& stream : streams) CloseIfOpen(stream.child);
  RunResult result;
  Exchange(streams, options.input, result);
  if (read(report.read, &result.start_error, sizeof result.start_error) <= 0) {
    result.start_error = 0;
  }
  CloseIfOpen(report.read);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  result.exited = WIFEXITED(status);
  if (result.exited) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

BoardTest::BoardTest() {
  // Another user must be able to reach the board and the node below the test directory.
  if (chmod(dir_.path().c_str(), kReachableDirectory) != 0) {
    ADD_FAILURE() << "cannot open up " << dir_.path();
  }
  MakeDirectory(dir_ / "ZELK");
  MakeDirectory(dir_ / "NODE");
}

RunOptions BoardTest::KvasdornOptions(std::vector<std::string> environment) const {
  RunOptions run;
  run.argv = {KVASDORN_BINARY, Board()};
  run.environment = std::move(environment);
  run.working_directory = Node();
  run.time_limit_seconds = time_limit_seconds_;
  return run;
}

RunResult BoardTest::Kvasdorn(std::vector<std::string> arguments,
                              std::vector<std::string> environment) {
  RunOptions run = KvasdornOptions(std::move(environment));
  run.argv.resize(1);
  run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
  return RunBinary(run);
}

RunResult BoardTest::RunOnDoor(const std::vector<std::string>& lines) {
  WriteFile(DoorFile(), testing_support::AsDosText(lines));
  return Kvasdorn({Board()});
}

std::string DosName(std::string host_path) {
  std::replace(host_path.begin(), host_path.end(), '/', '\\');
  return host_path;
}

}  // namespace kvasdorn::e2e
