// KVASDORN.COM's rewriting pass and door launch on the FreeDOS kernel, under QEMU with
// -icount, where the guest's time-stamp counter follows the instructions it executes: a
// busy build machine changes how long a boot takes, not what the guest's clock reads.
// CYCLES.COM reads that counter around each EXEC in the guest and keeps the counts on C:;
// they are read back with mtools once the batch has ended QEMU.
//
//   kvasdorn_dos_bench [--runs N] [--limit SECONDS] [--launch | --launch-parts]
//
// --launch times the launch alone: KVASDORN.COM beside its calls floor (FLOORLCH.COM,
// the same file calls in their order, the same bytes and the same EXEC) and the COPY.
//
// --launch-parts times the launch alone, with the parts it is made of beside it: the
// program's load (a .COM of KVASDORN.COM's size that ends at once, from A: and from C:),
// the program without its COPY (no COMSPEC), and the EXEC of the least .COM.
//
// The pass runs without COMSPEC beside FLOORPAS.COM (the same line rules with the same
// 1 KiB DOS calls) on four mixes of line lengths; the launch on the 33-line sample beside
// `COMMAND.COM /C COPY` of the same CHAIN.OUT alone. Every case runs once first, uncounted,
// so that each counted run finds the CHAIN.OUT of the run before, as a board does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qemu/qemu_boot.h"
#include "support/host_files.h"

namespace {

using kvasdorn::qemu::BootCase;
using kvasdorn::qemu::Case;
using kvasdorn::qemu::DosBuildDirectory;
using kvasdorn::qemu::QemuBoot;

constexpr std::size_t kPassBytes = 600 * 1024;
constexpr std::string_view kLog = "CYCLES.TXT";  // in the root of C:
constexpr std::string_view kCycles = "A:\\CYCLES.COM";
constexpr std::string_view kBenchPrograms[] = {"CYCLES.COM", "FLOORPAS.COM", "FLOORLCH.COM"};
constexpr double kPassTarget = 1.30;
constexpr double kLaunchTarget = 1.10;
constexpr double kCallsFloorTarget = 1.02;
// Millions of turns of CYCLES.COM's two-instruction loop that check the clock.
constexpr int kClockChecks[] = {0, 1, 10};
constexpr int kInstructionsPerTurn = 2;
// The guest's clock at one tick per instruction; sleep=off lets a waiting guest skip ahead.
const std::vector<std::string> kInstructionClock = {"-icount", "shift=0,sleep=off"};
const std::vector<std::string> kConfig = {"FILES=20", "BUFFERS=20",
                                          "SHELL=A:\\COMMAND.COM /E:8192 /P"};

struct Mix {
  int parameter;  // bench/door_lines.awk's mix
  std::string_view lengths;
};
constexpr Mix kMixes[] = {{3, "1-5"}, {6, "4-8"}, {30, "30-80"}, {70, "70-100"}};

struct Options {
  int runs = 5;
  bool launch_parts = false;
  bool launch_only = false;
  std::chrono::seconds limit{0};  // 0: kRoundLimit for every round and one more
};
// A round takes one to two minutes of wall time under -icount on a 2020s machine.
constexpr std::chrono::seconds kRoundLimit{240};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int at = 1; at < argc; ++at) {
    const std::string word = argv[at];
    if (word == "--launch-parts") {
      options.launch_parts = true;
    } else if (word == "--launch") {
      options.launch_only = true;
    } else if ((word == "--runs" || word == "--limit") && at + 1 < argc) {
      const int value = std::atoi(argv[++at]);
      if (value <= 0) throw std::runtime_error(word + " takes a positive number");
      if (word == "--runs") options.runs = value;
      if (word == "--limit") options.limit = std::chrono::seconds(value);
    } else {
      throw std::runtime_error(
          "usage: kvasdorn_dos_bench [--runs N] [--limit SECONDS] [--launch | --launch-parts]");
    }
  }
  return options;
}

// About kPassBytes of whole lines of the mix, as bench/run's door files begin.
std::string PassDoorFile(const Mix& mix) {
  const std::string lines =
      kvasdorn::qemu::RunTool({"awk", "-v", "mix=" + std::to_string(mix.parameter), "-f",
                               KVASDORN_BENCH_DIR "/door_lines.awk"});
  const std::size_t end = lines.rfind('\n', kPassBytes);
  return lines.substr(0, end == std::string::npos ? lines.size() : end + 1);
}

std::string MixDirectory(const Mix& mix) { return "M" + std::to_string(mix.parameter); }

// Which run a case belongs to: the uncounted one's tags begin with W, and the suffix
// keeps the cases' names apart.
struct Round {
  std::string tag_prefix;
  std::string name_suffix;
};

// A case whose command CYCLES.COM times under `tag`.
BootCase Timed(const Round& round, const std::string& tag, std::string work,
               std::vector<std::string> before, std::string command,
               std::vector<std::string> after = {}) {
  const std::string logged = round.tag_prefix + tag;
  return Case(logged + round.name_suffix, std::move(work), std::move(before),
              std::string(kCycles) + " C:\\" + std::string(kLog) + " " + logged + " " + command,
              std::move(after));
}

void AddPassCases(QemuBoot& boot, const Round& round, bool kvasdorn_first) {
  for (const Mix& mix : kMixes) {
    const std::string home = MixDirectory(mix);
    const std::string work = "C:\\" + home + "\\WORK";
    const std::string number = std::to_string(mix.parameter);
    BootCase floor = Timed(round, "F" + number, work, {},
                           "A:\\FLOORPAS.COM \\" + home + "\\ZELK\\CHAIN.TXT FLOOR.OUT");
    // Without COMSPEC only the pass runs: the door file stays as it is.
    BootCase kvasdorn =
        Timed(round, "K" + number, work, {"SET COMSPEC="},
              "A:\\KVASDORN.COM \\" + home + "\\ZELK\\", {"SET COMSPEC=A:\\COMMAND.COM"});
    if (kvasdorn_first) std::swap(floor, kvasdorn);
    boot.Add(std::move(floor));
    boot.Add(std::move(kvasdorn));
  }
}

// Every launch begins from the sample as the board wrote it.
constexpr std::string_view kFreshDoor = "COPY C:\\L\\SAMPLE.TXT C:\\L\\ZELK\\CHAIN.TXT >NUL";

// The launch, its calls floor and the COPY alone, in an order that turns with the round.
void AddLaunchCases(QemuBoot& boot, const Round& round, int turn) {
  const std::vector<std::string> fresh_door = {std::string(kFreshDoor)};
  std::vector<BootCase> cases;
  cases.push_back(Timed(round, "LK", "C:\\L\\WORK", fresh_door, "A:\\KVASDORN.COM \\L\\ZELK\\"));
  // The file calls on the names KVASDORN.COM resolves, then its EXEC, word for word.
  cases.push_back(Timed(round, "LF", "C:\\L\\WORK", fresh_door,
                        "A:\\FLOORLCH.COM C:\\L\\ZELK\\CHAIN.TXT C:CHAIN.OUT A:\\COMMAND.COM "
                        "/C COPY CHAIN.OUT \\L\\ZELK\\CHAIN.TXT"));
  // The COPY that KVASDORN.COM hands the interpreter, word for word.
  cases.push_back(Timed(round, "LC", "C:\\L\\WORK", fresh_door,
                        "A:\\COMMAND.COM /C COPY CHAIN.OUT \\L\\ZELK\\CHAIN.TXT"));
  std::rotate(cases.begin(), cases.begin() + turn % cases.size(), cases.end());
  for (BootCase& one : cases) boot.Add(std::move(one));
}

// A .COM that ends at once with status 0 (MOV AX,4C00h; INT 21h), padded with zeros to
// `bytes`: what DOS's load of a program of that size costs, and nothing else.
constexpr char kEndAtOnce[] = {'\xB8', '\x00', '\x4C', '\xCD', '\x21'};
std::string EndingProgram(std::size_t bytes) {
  std::string image(kEndAtOnce, sizeof kEndAtOnce);
  if (bytes > image.size()) image.resize(bytes, '\0');
  return image;
}

void AddLaunchParts(QemuBoot& boot, const Round& round) {
  const std::vector<std::string> fresh_door = {std::string(kFreshDoor)};
  boot.Add(Timed(round, "PT", "C:\\L\\WORK", {}, "A:\\ENDTINY.COM"));
  boot.Add(Timed(round, "PA", "C:\\L\\WORK", {}, "A:\\ENDBIG.COM"));
  boot.Add(Timed(round, "PC", "C:\\L\\WORK", {}, "C:\\L\\ENDBIG.COM"));
  boot.Add(Timed(round, "PN", "C:\\L\\WORK", {fresh_door[0], "SET COMSPEC="},
                 "A:\\KVASDORN.COM \\L\\ZELK\\", {"SET COMSPEC=A:\\COMMAND.COM"}));
  boot.Add(Timed(round, "PH", "C:\\L\\WORK", fresh_door, "C:\\L\\KVASDORN.COM \\L\\ZELK\\"));
  boot.Add(Timed(round, "QC", "C:\\L\\WORK", fresh_door,
                 "C:\\COMMAND.COM /C COPY CHAIN.OUT \\L\\ZELK\\CHAIN.TXT"));
  boot.Add(Timed(round, "QK", "C:\\L\\WORK", {fresh_door[0], "SET COMSPEC=C:\\COMMAND.COM"},
                 "C:\\L\\KVASDORN.COM \\L\\ZELK\\", {"SET COMSPEC=A:\\COMMAND.COM"}));
}

void PrepareLaunchParts(QemuBoot& boot) {
  const std::string kvasdorn =
      kvasdorn::testing_support::ReadFile(DosBuildDirectory() + "/KVASDORN.COM");
  boot.Drive('A').Put("ENDTINY.COM", EndingProgram(0));
  boot.Drive('A').Put("ENDBIG.COM", EndingProgram(kvasdorn.size()));
  boot.Drive('C').Put("L\\ENDBIG.COM", EndingProgram(kvasdorn.size()));
  boot.Drive('C').Put("L\\KVASDORN.COM", kvasdorn);
  const std::optional<std::string> shell = boot.Drive('A').Get("COMMAND.COM");
  if (!shell) throw std::runtime_error("the floppy has no COMMAND.COM");
  boot.Drive('C').Put("COMMAND.COM", *shell);
}

void PrepareDisks(QemuBoot& boot) {
  for (const std::string_view program : kBenchPrograms) {
    const std::string path = DosBuildDirectory() + "/" + std::string(program);
    if (!kvasdorn::testing_support::FileExists(path)) {
      throw std::runtime_error(
          "no " + path + " (build it with: cmake --preset dos && cmake --build --preset dos)");
    }
    boot.Drive('A').Put(program, kvasdorn::testing_support::ReadFile(path));
  }
  auto& c = boot.Drive('C');
  for (const Mix& mix : kMixes) {
    c.MakeDirectory(MixDirectory(mix) + "\\WORK");
    c.Put(MixDirectory(mix) + "\\ZELK\\CHAIN.TXT", PassDoorFile(mix));
  }
  const std::string sample =
      kvasdorn::testing_support::ReadFile(KVASDORN_SAMPLE_DIR "/board/CHAIN.TXT");
  c.MakeDirectory("L\\WORK");
  c.Put("L\\SAMPLE.TXT", sample);
  c.Put("L\\ZELK\\CHAIN.TXT", sample);
}

struct Count {
  double cycles;
  int status;
};
using Counts = std::map<std::string, std::vector<Count>>;

// The log's lines, "TAG CYCLES STATUS", the cycles in hexadecimal; the uncounted round's
// tags begin with W.
Counts ReadCounts(const std::string& log) {
  Counts counts;
  std::istringstream lines(log);
  std::string tag, cycles;
  int status = 0;
  while (lines >> tag >> cycles >> status) {
    if (tag.starts_with("W")) continue;
    counts[tag].push_back({static_cast<double>(std::stoull(cycles, nullptr, 16)), status});
  }
  return counts;
}

struct Summary {
  double median = 0, low = 0, high = 0;
  std::vector<int> statuses;
};

Summary Summarize(const Counts& counts, const std::string& tag, int runs) {
  const auto found = counts.find(tag);
  if (found == counts.end() || found->second.size() != static_cast<std::size_t>(runs)) {
    throw std::runtime_error("the guest's log lacks runs of " + tag);
  }
  std::vector<double> values;
  Summary summary;
  for (const Count& count : found->second) {
    values.push_back(count.cycles);
    summary.statuses.push_back(count.status);
  }
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  summary.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  summary.low = values.front();
  summary.high = values.back();
  return summary;
}

std::string Spread(const Summary& summary) {
  char text[40];
  std::snprintf(text, sizeof text, "-%.2f%%/+%.2f%%",
                (summary.median - summary.low) * 100 / summary.median,
                (summary.high - summary.median) * 100 / summary.median);
  return text;
}

std::string Statuses(const Summary& summary) {
  std::vector<int> distinct = summary.statuses;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::string text;
  for (const int status : distinct) text += (text.empty() ? "" : ",") + std::to_string(status);
  return text;
}

const char* Verdict(double ratio, double target) { return ratio <= target ? "met" : "MISSED"; }

void CheckLaunchOutput(QemuBoot& boot) {
  const auto& c = boot.Drive('C');
  const auto door = c.Get("L\\ZELK\\CHAIN.TXT");
  if (!door || door != c.Get("L\\WORK\\CHAIN.OUT") || door == c.Get("L\\SAMPLE.TXT")) {
    throw std::runtime_error("the launch left no corrected door file");
  }
}

void CheckPassOutputs(QemuBoot& boot) {
  const auto& c = boot.Drive('C');
  for (const Mix& mix : kMixes) {
    const std::string work = MixDirectory(mix) + "\\WORK\\";
    const auto kvasdorn = c.Get(work + "CHAIN.OUT");
    const auto floor = c.Get(work + "FLOOR.OUT");
    if (!kvasdorn || !floor || *kvasdorn != *floor) {
      throw std::runtime_error("mix " + std::string(mix.lengths) +
                               ": KVASDORN.COM's CHAIN.OUT differs from FLOORPAS.COM's output");
    }
  }
}

void PrintClockCheck(const Counts& counts, int runs) {
  std::printf("clock check: CYCLES.COM's loop, %d runs each (cycles read / instructions run)\n",
              runs);
  for (const int millions : kClockChecks) {
    const Summary summary = Summarize(counts, "V" + std::to_string(millions), runs);
    const double instructions = millions * 1e6 * kInstructionsPerTurn;
    std::printf("  %9.0f instructions: %12.0f cycles, spread %s", instructions, summary.median,
                Spread(summary).c_str());
    if (millions > 0) std::printf(", %.4f cycles an instruction", summary.median / instructions);
    std::printf("\n");
  }
}

void PrintPass(const Counts& counts, int runs) {
  std::printf("\nrewriting pass, about %zu KiB, no COMSPEC; million cycles, median of %d runs\n",
              kPassBytes / 1024, runs);
  std::printf("  %-20s %9s %-16s %9s %-16s %6s  %s\n", "mix", "FLOORPAS", "spread", "KVASDORN",
              "spread", "ratio", "status kv");
  bool met = true;
  for (const Mix& mix : kMixes) {
    const std::string number = std::to_string(mix.parameter);
    const Summary floor = Summarize(counts, "F" + number, runs);
    const Summary kvasdorn = Summarize(counts, "K" + number, runs);
    const double ratio = kvasdorn.median / floor.median;
    met = met && ratio <= kPassTarget;
    std::printf("  %-20s %9.2f %-16s %9.2f %-16s %6.2f  %s\n",
                (std::string(mix.lengths) + "-byte lines").c_str(), floor.median / 1e6,
                Spread(floor).c_str(), kvasdorn.median / 1e6, Spread(kvasdorn).c_str(), ratio,
                Statuses(kvasdorn).c_str());
  }
  std::printf("  target: the pass within %.2f x FLOORPAS.COM on every mix: %s\n", kPassTarget,
              met ? "met" : "MISSED");
}

void PrintLaunch(const Counts& counts, int runs) {
  const Summary copy = Summarize(counts, "LC", runs);
  const Summary floor = Summarize(counts, "LF", runs);
  const Summary kvasdorn = Summarize(counts, "LK", runs);
  if (Statuses(copy) != "0") throw std::runtime_error("COMMAND.COM /C COPY failed");
  if (Statuses(floor) != "0") throw std::runtime_error("FLOORLCH.COM failed");
  const double ratio = kvasdorn.median / copy.median;
  const double floor_ratio = kvasdorn.median / floor.median;
  std::printf(
      "\ndoor launch, 33-line sample, a fresh door file each run; million cycles, median "
      "of %d runs\n",
      runs);
  std::printf("  %-40s %8.3f  spread %s\n", "COMMAND.COM /C COPY CHAIN.OUT alone",
              copy.median / 1e6, Spread(copy).c_str());
  std::printf("  %-40s %8.3f  spread %s  %.3f x the COPY\n", "FLOORLCH.COM (the calls floor)",
              floor.median / 1e6, Spread(floor).c_str(), floor.median / copy.median);
  std::printf("  %-40s %8.3f  spread %s  status %s\n", "KVASDORN.COM (its COPY included)",
              kvasdorn.median / 1e6, Spread(kvasdorn).c_str(), Statuses(kvasdorn).c_str());
  std::printf("  target: the launch within %.2f x the COPY alone: %.3f x, %s\n", kLaunchTarget,
              ratio, Verdict(ratio, kLaunchTarget));
  std::printf("  target: the launch within %.2f x the calls floor: %.3f x, %s\n", kCallsFloorTarget,
              floor_ratio, Verdict(floor_ratio, kCallsFloorTarget));
}

void PrintLaunchParts(const Counts& counts, int runs) {
  struct Part {
    std::string_view tag;
    std::string_view what;
  };
  constexpr Part kParts[] = {
      {"PT", "a 5-byte .COM that ends at once, from A:"},
      {"PA", "the same padded to KVASDORN.COM's size, A:"},
      {"PC", "the same padded to KVASDORN.COM's size, C:"},
      {"PN", "KVASDORN.COM without COMSPEC (no COPY), A:"},
      {"LK", "KVASDORN.COM (its COPY included), A:"},
      {"PH", "KVASDORN.COM (its COPY included), C:"},
      {"LC", "COMMAND.COM /C COPY CHAIN.OUT alone"},
      {"QK", "KVASDORN.COM and COMMAND.COM both on C:"},
      {"QC", "COMMAND.COM /C COPY alone, from C:"},
  };
  std::printf("\nthe launch's parts; million cycles, median of %d runs\n", runs);
  for (const Part& part : kParts) {
    const Summary summary = Summarize(counts, std::string(part.tag), runs);
    std::printf("  %-46s %8.3f  spread %s  status %s\n", std::string(part.what).c_str(),
                summary.median / 1e6, Spread(summary).c_str(), Statuses(summary).c_str());
  }
}

int Run(const Options& options) {
  const std::string unavailable = kvasdorn::qemu::WhyUnavailable();
  if (!unavailable.empty()) throw std::runtime_error(unavailable);
  const std::chrono::seconds limit =
      options.limit.count() > 0 ? options.limit : kRoundLimit * (options.runs + 2);
  QemuBoot boot(kConfig);
  boot.AddMachineOptions(kInstructionClock);
  PrepareDisks(boot);
  if (options.launch_parts) PrepareLaunchParts(boot);
  for (int run = 1; run <= options.runs; ++run) {
    for (const int millions : kClockChecks) {
      boot.Add(Timed({"", "R" + std::to_string(run)}, "V" + std::to_string(millions), "C:\\", {},
                     "/LOOP " + std::to_string(millions)));
    }
  }
  // Run 0 is the uncounted one, KVASDORN.COM first: it leaves the CHAIN.OUT the COPY takes.
  for (int run = 0; run <= options.runs; ++run) {
    const Round round{run == 0 ? "W" : "", run == 0 ? "" : "R" + std::to_string(run)};
    const bool kvasdorn_first = run % 2 == 0;
    AddLaunchCases(boot, round, run);
    if (options.launch_parts) {
      AddLaunchParts(boot, round);
    } else if (!options.launch_only) {
      AddPassCases(boot, round, kvasdorn_first);
    }
  }
  const std::string failure = boot.RunAll(limit);
  if (!failure.empty()) throw std::runtime_error(failure);
  CheckLaunchOutput(boot);
  const Counts counts = ReadCounts(boot.Drive('C').Get(kLog).value_or(""));
  PrintClockCheck(counts, options.runs);
  if (options.launch_parts) {
    PrintLaunchParts(counts, options.runs);
    return 0;
  }
  if (!options.launch_only) {
    CheckPassOutputs(boot);
    PrintPass(counts, options.runs);
  }
  PrintLaunch(counts, options.runs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(ParseOptions(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kvasdorn_dos_bench: %s\n", error.what());
    return 1;
  }
}
