// The POSIX host's start and its process services: the command tail and environment
// from argv and environ, the stack, the answers to a shell's queries, and the end of the
// process.
#include "dos/posix/posix_host.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "dos/emulated/program_queries.h"
#include "dos/host.h"
#include "dos/posix/tail_and_environment.h"
#include "dos/posix_common/write_signals.h"

extern char** environ;

namespace kvasdorn::dos::posix {

namespace {

// The program checks for a few hundred bytes; a POSIX stack has far more than that.
constexpr std::size_t kStackRoom = 64 * 1024;
constexpr std::string_view kManual = "The manual: man kvasdorn";
constexpr std::string_view kLineEnd = "\n";

std::span<const char* const> EnvironmentEntries() {
  std::size_t count = 0;
  while (environ != nullptr && environ[count] != nullptr) ++count;
  return {environ, count};
}

}  // namespace

PosixHost::PosixHost(HostStart start)
    : EmulatedDos(CommandTailFromArguments(start.arguments),
                  BuildEnvironmentBlock(start.environment)),
      environment_(start.environment),
      working_directory_(std::move(start.working_directory)) {}

std::size_t PosixHost::StackRoom() { return kStackRoom; }

void PosixHost::AnswerQuery(std::string_view parameter) {
  AnswerQueryAndExit(*this, parameter, kManual, kLineEnd);
}

// The program writes with write(2) and buffers nothing in stdio, so nothing is lost.
void PosixHost::Terminate(std::uint8_t return_code) { _exit(return_code); }

std::uint16_t PosixHost::RefuseErrno(int host_error, ErrnoContext context) {
  return Refuse(DosErrorFromErrno(host_error, context));
}

}  // namespace kvasdorn::dos::posix

namespace kvasdorn::dos {

int RunOnHost(int argc, char** argv, HostedProgram program) {
  posix::IgnoreWriteSignals();
  posix::HostStart start;
  for (int i = 1; i < argc; ++i) start.arguments.emplace_back(argv[i]);
  start.environment = posix::EnvironmentEntries();
  posix::PosixHost host(std::move(start));
  program(host);
  return 0;
}

}  // namespace kvasdorn::dos
