// kvasdorn-command: the least command interpreter the program needs on POSIX. It carries
// out one command line given after /C and ends.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "command/command_line.h"
#include "command/copy_messages.h"
#include "dos/posix_common/broken_pipe.h"

namespace {

constexpr std::string_view kWorkingDirectory = ".";

void WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(descriptor, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// A file-size limit must refuse the write (EFBIG, a full disk to DOS), which the copy
// undoes, rather than end the process in the middle of it.
void IgnoreFileSizeLimitSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kvasdorn::command;
  kvasdorn::dos::posix::IgnoreBrokenPipe();
  IgnoreFileSizeLimitSignal();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (const std::optional<std::string> answer = AnswerToQuery(arguments)) {
    WriteAll(STDOUT_FILENO, *answer);
    return kCommandSucceeded;
  }
  const std::optional<std::string> line = CommandLineFromArguments(arguments);
  if (!line) {
    WriteAll(STDERR_FILENO, std::string(kUsage) + std::string(kLineEnd));
    return kCommandFailed;
  }
  const CommandResult result = RunCommandLine(*line, kWorkingDirectory);
  WriteAll(STDERR_FILENO, result.error_output);
  WriteAll(STDOUT_FILENO, result.output);
  return result.exit_status;
}
