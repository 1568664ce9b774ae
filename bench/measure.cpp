// The benchmark's own stopwatch, for machines without hyperfine and for peak memory:
// starts a sequence of commands one after the other, times the whole sequence, and
// reports the median over the runs with the largest peak resident set any command had.
//
//   measure RUNS WARMUP PREPARE -- COMMAND [ARG...] [:: COMMAND [ARG...]]...
//
// PREPARE is a shell command run untimed before every run ("" for none). The commands'
// standard output goes to /dev/null. Prints "MEDIAN_SECONDS PEAK_RSS_KIB LAST_EXIT_STATUS".
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kCommandsStart = "--";
constexpr std::string_view kNextCommand = "::";
constexpr int kSpawnFailed = 127;

using Command = std::vector<char*>;  // argv, ending in nullptr

struct Outcome {
  int exit_status = 0;
  long peak_rss_kib = 0;
};

Outcome RunOnce(const Command& command) {
  // fork, not posix_spawn: a child that shares our memory until its exec would count our
  // pages in its peak.
  const pid_t child = fork();
  if (child == 0) {
    // Output is thrown away, as hyperfine does; a fatal report on stderr still shows.
    const int null_device = open("/dev/null", O_WRONLY);
    if (null_device >= 0) dup2(null_device, STDOUT_FILENO);
    execvp(command[0], command.data());
    _exit(kSpawnFailed);
  }
  if (child < 0) return {kSpawnFailed, 0};
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return {kSpawnFailed, 0};
  }
  // Linux counts the peak of the child's own waited-for children in ru_maxrss too.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

struct Run {
  double seconds = 0;
  Outcome last;
};

Run RunSequence(const std::vector<Command>& commands) {
  Run run;
  const auto start = std::chrono::steady_clock::now();
  for (const Command& command : commands) {
    const Outcome outcome = RunOnce(command);
    run.last.exit_status = outcome.exit_status;
    run.last.peak_rss_kib = std::max(run.last.peak_rss_kib, outcome.peak_rss_kib);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

std::vector<Command> SplitCommands(int argc, char** argv, int first) {
  std::vector<Command> commands(1);
  for (int at = first; at < argc; ++at) {
    if (argv[at] == kNextCommand) {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[at]);
    }
  }
  for (Command& command : commands) command.push_back(nullptr);
  return commands;
}

bool Usable(const std::vector<Command>& commands) {
  return std::all_of(commands.begin(), commands.end(),
                     [](const Command& command) { return command.size() > 1; });
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argv[4] != kCommandsStart) {
    std::fputs("usage: measure RUNS WARMUP PREPARE -- COMMAND [ARG...] [:: COMMAND...]\n", stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const int warmup = std::atoi(argv[2]);
  const std::string prepare = argv[3];
  const std::vector<Command> commands = SplitCommands(argc, argv, 5);
  if (runs < 1 || warmup < 0 || !Usable(commands)) {
    std::fputs("measure: need at least one run and a command on each side of ::\n", stderr);
    return 2;
  }

  std::vector<double> seconds;
  Outcome worst;
  for (int at = 0; at < warmup + runs; ++at) {
    if (!prepare.empty() && std::system(prepare.c_str()) != 0) {
      std::fprintf(stderr, "measure: preparation failed: %s\n", prepare.c_str());
      return 2;
    }
    const Run run = RunSequence(commands);
    if (at < warmup) continue;
    seconds.push_back(run.seconds);
    worst.exit_status = run.last.exit_status;
    worst.peak_rss_kib = std::max(worst.peak_rss_kib, run.last.peak_rss_kib);
  }
  std::printf("%.9f %ld %d\n", Median(seconds), worst.peak_rss_kib, worst.exit_status);
  return 0;
}
