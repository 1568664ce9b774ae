// One board run over the POSIX host, taken down as the simulated PC's runs are.
#include "host_board.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <span>

#include "app/program.h"
#include "dos/posix/posix_host.h"
#include "fault_sweep/fault_injecting_dos.h"
#include "fault_sweep/run_calls.h"
#include "process/process_state.h"
#include "support/host_files.h"

namespace kvasdorn::sweep {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;

constexpr const char* kDosPrefix = "C:\\";

// The one place the sweep builds the POSIX host, as the program's own start does. The
// entries of `environment` must outlive the host.
std::unique_ptr<dos::Dos> MakePosixHost(std::vector<std::string> arguments,
                                        std::span<const char* const> environment) {
  dos::posix::HostStart start;
  start.arguments = std::move(arguments);
  start.environment = environment;
  return std::make_unique<dos::posix::PosixHost>(std::move(start));
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// On this host C: is the root and the names are the host's, backslashes between.
std::string DosNameOf(std::string host_path) {
  std::replace(host_path.begin(), host_path.end(), '/', '\\');
  return host_path;
}

// A board path by its DOS name ("C:\ZELK\CHAIN.TXT") inside `root`.
std::string HostPathOf(const TempDir& root, const std::string& dos_name) {
  std::string relative = dos_name.substr(std::string(kDosPrefix).size());
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return root / relative;
}

// Every file under `root` by its DOS name, as if `root` were C:'s root.
std::map<std::string, std::string> FilesUnder(const TempDir& root) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), root.path()).string();
    files[Upper(kDosPrefix + DosNameOf(relative))] = ReadFile(entry.path().string());
  }
  return files;
}

// The board's name for a path the program opened: C: and the path below `root`; a path
// without a directory lies in the working directory.
std::string BoardNameOf(const TempDir& root, const std::string& dos_path) {
  std::string path = Upper(dos_path);
  if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
  if (path.empty() || path.front() != '\\') return kDosPrefix + std::string("WORK\\") + path;
  const std::string root_name = Upper(DosNameOf(root.path())) + "\\";
  if (path.rfind(root_name, 0) != 0) return path;
  return kDosPrefix + path.substr(root_name.size());
}

std::set<int> OpenDescriptors() {
  std::set<int> descriptors;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    descriptors.insert(std::stoi(entry.path().filename().string()));
  }
  return descriptors;
}

// The file a descriptor is open on, the name it was opened by even when since replaced.
std::string TargetOf(int descriptor) {
  std::error_code error;
  std::string target = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return target;
}

std::size_t CountOn(const std::vector<std::string>& targets, const std::string& path) {
  return static_cast<std::size_t>(std::count(targets.begin(), targets.end(), path));
}

// The program's standard output and error go to files for the run, as a board's
// redirection would have them; the test's own come back afterwards.
class RedirectedStreams {
 public:
  explicit RedirectedStreams(const TempDir& streams)
      : output_path_(streams / "stdout"), error_path_(streams / "stderr") {
    std::fflush(stdout);
    std::fflush(stderr);
    saved_output_ = dup(STDOUT_FILENO);
    saved_error_ = dup(STDERR_FILENO);
    Redirect(output_path_, STDOUT_FILENO);
    Redirect(error_path_, STDERR_FILENO);
  }
  ~RedirectedStreams() { Restore(); }
  RedirectedStreams(const RedirectedStreams&) = delete;
  RedirectedStreams& operator=(const RedirectedStreams&) = delete;

  void Restore() {
    if (saved_output_ < 0) return;
    dup2(saved_output_, STDOUT_FILENO);
    dup2(saved_error_, STDERR_FILENO);
    close(saved_output_);
    close(saved_error_);
    saved_output_ = saved_error_ = -1;
  }
  std::string Output() const { return ReadFile(output_path_); }
  std::string Error() const { return ReadFile(error_path_); }

 private:
  static void Redirect(const std::string& path, int stream) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(descriptor, stream);
    close(descriptor);
  }
  std::string output_path_;
  std::string error_path_;
  int saved_output_ = -1;
  int saved_error_ = -1;
};

// The run's working directory is C:'s current one, for the program and the interpreter.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : saved_(fs::current_path()) {
    fs::current_path(path);
  }
  ~WorkingDirectory() { fs::current_path(saved_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path saved_;
};

void LayOutBoard(const TempDir& root, const Scenario& scenario) {
  testing_support::MakeDirectory(root / "ZELK");
  testing_support::MakeDirectory(root / "WORK");
  for (const auto& [name, bytes] : Bystanders()) {
    testing_support::WriteFile(HostPathOf(root, name), bytes);
  }
  testing_support::WriteFile(HostPathOf(root, kDoorFile), scenario.door_text);
  if (scenario.old_chain_out) {
    testing_support::WriteFile(HostPathOf(root, kChainOut), *scenario.old_chain_out);
  }
}

// What the run left open: counted on the door file and CHAIN.OUT, then closed, as the end
// of the process would.
void TakeDownHandles(const TempDir& root, const std::set<int>& before, BoardRun& run) {
  std::vector<std::string> targets;
  for (int descriptor : OpenDescriptors()) {
    if (before.count(descriptor) != 0) continue;
    const std::string target = TargetOf(descriptor);
    if (target.empty()) continue;  // the listing's own descriptor, gone by now
    targets.push_back(target);
    close(descriptor);
  }
  run.open_handles = targets.size();
  run.handles_on_door = CountOn(targets, HostPathOf(root, kDoorFile));
  run.handles_on_chain_out = CountOn(targets, HostPathOf(root, kChainOut));
}

std::string DoorPathOf(const std::vector<sim::Call>& calls) {
  for (const sim::Call& call : calls) {
    if (call.service == sim::Service::OpenFile && Upper(call.path).ends_with("\\ZELK\\CHAIN.TXT")) {
      return call.path;
    }
  }
  return {};
}

}  // namespace

BoardRun RunBoardOnHost(const Scenario& scenario, const FaultPlan* plan) {
  const TempDir root;
  const TempDir streams;
  LayOutBoard(root, scenario);
  const std::string door = HostPathOf(root, kDoorFile);
  const std::string chain_out = HostPathOf(root, kChainOut);

  BoardRun run;
  run.files_before = FilesUnder(root);
  std::vector<std::string> arguments = {DosNameOf(root / "ZELK/")};
  if (!scenario.letters.empty()) arguments.insert(arguments.begin(), "/" + scenario.letters);
  const std::string interpreter_entry = std::string("COMSPEC=") + KVASDORN_COMMAND_BINARY;
  const char* const environment[] = {"PATH=/usr/bin:/bin", interpreter_entry.c_str()};
  std::unique_ptr<dos::Dos> host = MakePosixHost(arguments, environment);
  const dos::FarPointer divide_error = host->GetInterruptVector(dos::kDivideErrorVector);
  const dos::FarPointer overflow = host->GetInterruptVector(dos::kOverflowVector);
  FaultInjectingDos wrapped(*host);
  if (plan != nullptr) plan->ApplyTo(wrapped);
  ExecSnapshot snapshot;
  wrapped.WatchExecute(
      [&] {
        snapshot.chain_out =
            fs::exists(chain_out) ? std::optional(ReadFile(chain_out)) : std::nullopt;
        snapshot.handles_on_door = 0;
        for (int descriptor : OpenDescriptors()) {
          snapshot.handles_on_door += TargetOf(descriptor) == door ? 1 : 0;
        }
      },
      [&](std::uint16_t error) {
        if (error != 0) return;
        snapshot.result = static_cast<std::uint8_t>(host->GetChildReturnCode());
        run.exec = snapshot;
      });

  const std::set<int> descriptors_before = OpenDescriptors();
  {
    const WorkingDirectory working(root / "WORK");
    RedirectedStreams redirected(streams);
    run.status = wrapped.Run([](ProcessState& process) { kvasdorn::RunProgram(process); });
    redirected.Restore();
    run.standard_output = redirected.Output();
    run.standard_error = redirected.Error();
  }
  run.traps_restored = host->GetInterruptVector(dos::kDivideErrorVector) == divide_error &&
                       host->GetInterruptVector(dos::kOverflowVector) == overflow;
  run.calls = wrapped.Calls();
  run.fault_reached = wrapped.FaultReached();
  // The host's hold on CHAIN.OUT against other launches lasts as long as the host, as it
  // lasts until the process ends; what the program itself left open is counted after it.
  host.reset();
  TakeDownHandles(root, descriptors_before, run);
  run.door_path = DoorPathOf(run.calls);
  run.files_after = FilesUnder(root);
  for (const sim::Call& call : run.calls) {
    if (OpensForWriting(call)) run.write_targets.push_back(BoardNameOf(root, call.path));
  }
  return run;
}

}  // namespace kvasdorn::sweep
