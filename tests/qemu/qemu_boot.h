// One boot of the FreeDOS floppy under QEMU for many cases: a writable copy of the floppy
// as A: with the DOS programs on it, a write-protected floppy B: and three hard disks C:,
// D: and E:; a generated AUTOEXEC.BAT runs every case in turn and leaves, per case, its
// exit status, the screen and the trap vectors before and after on C:, then ends QEMU
// from inside. Keys are typed into the machine through QEMU's monitor when a case says.
// With KVASDORN_QEMU_KEEP set to a directory, each boot's disks, log and (when it hangs)
// last screen are kept there, and the guest's marks are shown as they come.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qemu/fat_image.h"
#include "qemu/qemu_screen.h"
#include "support/dos/dos_build.h"
#include "support/host_files.h"

namespace kvasdorn::qemu {

// Keys typed once the case has told the build machine it starts: QEMU's names for them
// ("ctrl-c", "f"), all in a row after `delay`; when `repeat` is not zero, `again` (or the
// same keys) every `repeat` until the case ends.
struct Keys {
  std::vector<std::string> names;
  std::vector<std::string> again;
  std::chrono::milliseconds delay{0};
  std::chrono::milliseconds repeat{0};
};

struct BootCase {
  std::string name;  // at most 8 characters: its results are in C:\R\NAME\ .
  std::string work;  // the current drive and directory while it runs ("C:\\CASE\\WORK")
  std::vector<std::string> before;  // batch lines after the screen is cleared
  std::string command;              // one batch line; a LAUNCH line tells its own start
  std::vector<std::string> after;   // batch lines that undo `before`
  std::optional<Keys> keys;
};

inline BootCase Case(std::string name, std::string work, std::vector<std::string> before,
                     std::string command, std::vector<std::string> after = {}) {
  BootCase boot_case;
  boot_case.name = std::move(name);
  boot_case.work = std::move(work);
  boot_case.before = std::move(before);
  boot_case.command = std::move(command);
  boot_case.after = std::move(after);
  return boot_case;
}

struct CaseOutcome {
  std::string status;  // as %ERRORLEVEL% showed it; empty when the case never got there
  std::optional<Screen> screen;
  std::string vectors_before;
  std::string vectors_after;
};

// The programs from the DOS build that every boot puts on A:.
inline constexpr std::string_view kDosPrograms[] = {
    "KVASDORN.COM", "VECTORS.COM", "QEXIT.COM",  "MARK.COM",   "STRATEGY.COM",
    "HOG.COM",      "ROWS.COM",    "SCREEN.COM", "DIVIDE.COM", "TAIL.COM",
    "LAUNCH.COM",   "TRAP.COM",    "SEEN.COM",   "ENVRUN.COM"};

// Where the DOS programs are, and the floppy ($KVASDORN_FREEDOS_IMAGE, else the one
// beside the project).
using testing_support::DosBuildDirectory;
std::string FreedosImage();
// Why the suite cannot run here (no DOS build, no QEMU, no mtools, no image); empty when
// it can.
std::string WhyUnavailable();

class QemuBoot {
 public:
  // `config` is CONFIG.SYS, one line an entry.
  explicit QemuBoot(std::vector<std::string> config);
  QemuBoot(const QemuBoot&) = delete;
  QemuBoot& operator=(const QemuBoot&) = delete;

  FatImage& Drive(char letter);
  void Add(BootCase boot_case) { cases_.push_back(std::move(boot_case)); }
  // More of QEMU's options for the machine ("-icount", "shift=0"), after the drives.
  void AddMachineOptions(std::vector<std::string> options) {
    machine_options_.insert(machine_options_.end(), options.begin(), options.end());
  }

  // Boots and runs every case, QEMU killed after `limit`. Empty when the batch ran to its
  // end; else what went wrong, with QEMU's output.
  std::string RunAll(std::chrono::seconds limit);
  CaseOutcome Outcome(std::string_view name) const;

 private:
  std::string Batch() const;
  void Keep() const;

  testing_support::TempDir root_;
  std::map<char, FatImage> drives_;
  std::vector<std::string> config_;
  std::vector<BootCase> cases_;
  std::vector<std::string> machine_options_;
  std::string told_;
};

// "C:\\A\\B" split as a batch file changes to it: the drive line, then the CD line.
std::vector<std::string> ChangeTo(std::string_view drive_directory);

}  // namespace kvasdorn::qemu
