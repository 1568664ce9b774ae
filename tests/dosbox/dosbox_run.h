// One DOSBox run for many cases: a C: drive (and a D:) in a fresh temporary directory,
// the DOS programs copied onto it, one batch file that runs every case in turn and
// leaves, per case, its exit status, the screen and the trap vectors before and after.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/dosbox_screen.h"
#include "support/dos/dos_build.h"
#include "support/host_files.h"

namespace kvasdorn::dosbox {

// One run of a program under test. Each case has its own directory \NAME\ on C:; its
// files are put there (or on D:) before the run.
struct DosCase {
  std::string name;
  std::string work;                 // the current directory while it runs, on C: ("\\CASE\\WORK")
  std::vector<std::string> before;  // batch lines after the screen is cleared
  std::string command;
  std::vector<std::string> after;  // batch lines that undo `before`
};

struct CaseOutcome {
  std::string status;  // "0" to "9", "99", or "other"
  ScreenDump screen;
  std::string vectors_before;
  std::string vectors_after;
};

using testing_support::DosBuildDirectory;
// Why the suite cannot run here (no DOS build, no dosbox on PATH); empty when it can.
std::string WhyUnavailable();

class DosboxRun {
 public:
  DosboxRun();
  ~DosboxRun();
  DosboxRun(const DosboxRun&) = delete;
  DosboxRun& operator=(const DosboxRun&) = delete;

  // `drive_path` is "C/..." or "D/...": the drive's letter, then the path on it.
  std::string HostPath(std::string_view drive_path) const;
  void PutFile(std::string_view drive_path, std::string_view bytes);
  void MakeDirectory(std::string_view drive_path);
  // As DOSBox honours it: the host refuses to write the file. False where this process
  // cannot make it so.
  bool MakeReadOnly(std::string_view drive_path);
  void Add(DosCase dos_case) { cases_.push_back(std::move(dos_case)); }

  // Runs every case in one DOSBox, killed after `limit`. Empty when the batch ran to its
  // end; else what went wrong, with DOSBox's output.
  std::string RunAll(std::chrono::seconds limit);
  CaseOutcome Outcome(std::string_view name) const;

 private:
  std::string Batch() const;

  testing_support::TempDir root_;
  std::vector<DosCase> cases_;
  std::vector<std::string> immutable_;
};

}  // namespace kvasdorn::dosbox
