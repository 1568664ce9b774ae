// Starting the command interpreter on the POSIX host: a child process by exactly the
// path given, with "/C" and the command text, the program's environment and the
// default SIGPIPE and SIGXFSZ; the program waits for it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <span>

#include "dos/posix/interpreter_arguments.h"
#include "dos/posix/posix_host.h"

namespace kvasdorn::dos::posix {

namespace {

// What function 4Dh puts in AH: how the child ended.
constexpr std::uint16_t kEndedByBreak = 0x0100;
constexpr std::uint16_t kReturnCodeMask = 0xFF;
// The exit status of a child whose exec failed; the program never sees it.
constexpr int kStartFailedStatus = 127;

const char* TextOf(const std::string& text) { return text.c_str(); }
const char* TextOf(const char* text) { return text; }

// execve's arrays are of char*, but it writes through none of them.
template <typename Texts>
std::vector<char*> NullTerminated(const Texts& texts) {
  std::vector<char*> pointers;
  pointers.reserve(std::size(texts) + 1);
  for (const auto& text : texts) pointers.push_back(const_cast<char*>(TextOf(text)));
  pointers.push_back(nullptr);
  return pointers;
}

// vfork rather than posix_spawn: glibc's child resets every signal before its exec, one
// call each, where the program changed only SIGPIPE and SIGXFSZ. The child shares the program's
// memory until its exec, so it touches nothing but the error it leaves there; the program installs
// no signal handlers that could run in it meanwhile. Returns 0 with `child` set, or the errno of
// the failed start, known before anything ran.
int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          std::span<const char* const> environment, pid_t& child) {
  std::vector<char*> argv = NullTerminated(arguments);
  std::vector<char*> envp = NullTerminated(environment);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  volatile int start_error = 0;
  const pid_t started = vfork();
  if (started == 0) {
    sigaction(SIGPIPE, &default_action, nullptr);
    sigaction(SIGXFSZ, &default_action, nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    start_error = errno;
    _exit(kStartFailedStatus);
  }
  if (started < 0) return errno;
  if (start_error != 0) {
    // The child has ended already; it is waited for so that it leaves no zombie.
    int status = 0;
    while (waitpid(started, &status, 0) < 0 && errno == EINTR) {
    }
    return start_error;
  }
  child = started;
  return 0;
}

std::uint16_t ReturnCodeFromStatus(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint16_t>(WEXITSTATUS(status)) & kReturnCodeMask;
  if (WIFSIGNALED(status)) return kEndedByBreak;
  return 0;
}

}  // namespace

// ENOENT is a missing file when its directory is there, a missing path otherwise.
std::uint16_t PosixHost::StartFailure(int host_error, const std::string& program) {
  if (host_error == ENOENT) {
    return Refuse(IsHostDirectory(HostDirectoryOf(program).c_str()) ? kFileNotFound
                                                                    : kPathNotFound);
  }
  return RefuseErrno(host_error, ErrnoContext::StartingProgram);
}

std::uint16_t PosixHost::Execute(std::string_view path, const ExecParameterBlock& block) {
  last_mapped_.reset();  // the child may change any name
  if (path.empty()) return Refuse(kFileNotFound);
  const std::string program = JoinHostPath(path.front() == '/' ? "" : working_directory_, path);
  pid_t child = 0;
  const int failed =
      Spawn(program, InterpreterArguments(path, block.command_tail), environment_, child);
  if (failed != 0) return StartFailure(failed, program);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return RefuseErrno(errno, ErrnoContext::File);
  }
  child_return_code_.Keep(ReturnCodeFromStatus(status));
  return 0;
}

std::uint16_t PosixHost::GetChildReturnCode() { return child_return_code_.Take(); }

}  // namespace kvasdorn::dos::posix
