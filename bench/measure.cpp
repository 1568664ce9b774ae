// The benchmark's own stopwatch, for machines without hyperfine and for peak memory:
// starts a sequence of commands one after the other, times the whole sequence, and
// reports the median over the runs with the largest peak resident set any command had.
//
//   measure RUNS WARMUP PREPARE -- COMMAND [ARG...] [:: COMMAND [ARG...]]...
//
// PREPARE is a shell command run untimed before every run ("" for none). The commands'
// standard output goes to /dev/null. Prints "MEDIAN_SECONDS PEAK_RSS_KIB LAST_EXIT_STATUS".
//
//   measure --alternate RUNS WARMUP -- DIRECTORY PREPARE COMMAND [ARG...]
//           [::: DIRECTORY PREPARE COMMAND [ARG...]]...
//
// Compares cases run by run: each run times every case once, each in its own working
// directory after its own PREPARE, in an order that never has a case follow itself. A
// shared machine's load drifts over milliseconds; cases timed side by side see the same
// load, where blocks of runs see different moments.
// Prints a line per case: "MEDIAN_SECONDS MEDIAN_RATIO LAST_EXIT_STATUS", the ratio being
// the median over the runs of the case's time over the first case's in the same run.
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
constexpr std::string_view kAlternate = "--alternate";
constexpr std::string_view kNextCase = ":::";
constexpr int kSpawnFailed = 127;

using Command = std::vector<char*>;  // argv, ending in nullptr

struct Outcome {
  int exit_status = 0;
  long peak_rss_kib = 0;
};

Outcome RunOnce(const Command& command, const char* directory) {
  // fork, not posix_spawn: a child that shares our memory until its exec would count our
  // pages in its peak.
  const pid_t child = fork();
  if (child == 0) {
    // Output is thrown away, as hyperfine does; a fatal report on stderr still shows.
    const int null_device = open("/dev/null", O_WRONLY);
    if (null_device >= 0) dup2(null_device, STDOUT_FILENO);
    if (directory != nullptr && chdir(directory) != 0) _exit(kSpawnFailed);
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

Run RunSequence(const std::vector<Command>& commands, const char* directory = nullptr) {
  Run run;
  const auto start = std::chrono::steady_clock::now();
  for (const Command& command : commands) {
    const Outcome outcome = RunOnce(command, directory);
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

// Runs PREPARE ("" for none); false, with the reason told, if it failed.
bool Prepare(const std::string& prepare) {
  if (prepare.empty() || std::system(prepare.c_str()) == 0) return true;
  std::fprintf(stderr, "measure: preparation failed: %s\n", prepare.c_str());
  return false;
}

// One case of --alternate: where it runs, what prepares it, what is timed.
struct Case {
  const char* directory = nullptr;
  std::string prepare;
  std::vector<Command> sequence{1};  // one command
  std::vector<double> seconds;
  int last_exit_status = 0;
};

std::vector<Case> SplitCases(int argc, char** argv, int first) {
  std::vector<Case> cases;
  int at = first;
  while (at + 2 < argc) {
    Case next;
    next.directory = argv[at];
    next.prepare = argv[at + 1];
    Command& command = next.sequence.front();
    for (at += 2; at < argc && argv[at] != kNextCase; ++at) command.push_back(argv[at]);
    command.push_back(nullptr);
    cases.push_back(std::move(next));
    ++at;  // past ":::"
  }
  return cases;
}

bool TimeCase(Case& timed, bool keep) {
  if (!Prepare(timed.prepare)) return false;
  const Run run = RunSequence(timed.sequence, timed.directory);
  if (keep) timed.seconds.push_back(run.seconds);
  timed.last_exit_status = run.last.exit_status;
  return true;
}

int Alternate(int argc, char** argv) {
  if (argc < 8 || argv[4] != kCommandsStart) {
    std::fputs(
        "usage: measure --alternate RUNS WARMUP -- DIRECTORY PREPARE COMMAND [ARG...]"
        " [::: DIRECTORY PREPARE COMMAND...]\n",
        stderr);
    return 2;
  }
  const int runs = std::atoi(argv[2]);
  const int warmup = std::atoi(argv[3]);
  std::vector<Case> cases = SplitCases(argc, argv, 5);
  const bool usable =
      std::all_of(cases.begin(), cases.end(), [](const Case& one) { return Usable(one.sequence); });
  if (runs < 1 || warmup < 0 || cases.empty() || !usable) {
    std::fputs("measure: need at least one run and a command in every case\n", stderr);
    return 2;
  }
  for (int at = 0; at < warmup + runs; ++at) {
    const bool keep = at >= warmup;
    // Two cases simply take turns; more start one later each run. Either way no case
    // follows itself, which would find its own program still in the caches.
    const std::size_t first = cases.size() == 2 ? 0 : at % cases.size();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (!TimeCase(cases[(first + i) % cases.size()], keep)) return 2;
    }
  }
  for (const Case& one : cases) {
    std::vector<double> ratios;
    for (std::size_t run = 0; run < one.seconds.size(); ++run) {
      ratios.push_back(one.seconds[run] / cases.front().seconds[run]);
    }
    std::printf("%.9f %.6f %d\n", Median(one.seconds), Median(ratios), one.last_exit_status);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1] == kAlternate) return Alternate(argc, argv);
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
    if (!Prepare(prepare)) return 2;
    const Run run = RunSequence(commands);
    if (at < warmup) continue;
    seconds.push_back(run.seconds);
    worst.exit_status = run.last.exit_status;
    worst.peak_rss_kib = std::max(worst.peak_rss_kib, run.last.peak_rss_kib);
  }
  std::printf("%.9f %ld %d\n", Median(seconds), worst.peak_rss_kib, worst.exit_status);
  return 0;
}
