// kvasdorn-command: the least command interpreter the program needs on POSIX. It carries
// out one command line given after /C and ends.
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "command/command_line.h"
#include "command/copy_messages.h"
#include "dos/posix_common/write_signals.h"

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

}  // namespace

int main(int argc, char** argv) {
  using namespace kvasdorn::command;
  // A file-size limit then refuses the write, which the copy undoes.
  kvasdorn::dos::posix::IgnoreWriteSignals();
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
