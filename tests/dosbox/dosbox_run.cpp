// Setting up the drives and the batch files, running DOSBox headless, reading back.
#include "dosbox/dosbox_run.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/e2e_support.h"
#include "support/host_files.h"

namespace kvasdorn::dosbox {
namespace {

constexpr std::string_view kPrograms[] = {"KVASDORN.COM", "SCRDUMP.COM",  "VECTORS.COM",
                                          "TRAP.COM",     "STRATEGY.COM", "TALL.COM"};
constexpr std::string_view kConfiguration =
    "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
    "[cpu]\ncycles=max\n";
constexpr std::string_view kDoneMark = "C/DONE.TXT";

// DOSBox's shell opens a line's redirection before it tests an IF: only the lines after
// the labels write.
std::string StatusBatch() {
  std::string batch =
      "@ECHO OFF\r\nIF ERRORLEVEL 100 GOTO other\r\nIF ERRORLEVEL 99 GOTO s99\r\n"
      "IF ERRORLEVEL 10 GOTO other\r\n";
  for (int status = 9; status >= 1; --status) {
    batch +=
        "IF ERRORLEVEL " + std::to_string(status) + " GOTO s" + std::to_string(status) + "\r\n";
  }
  batch += "GOTO s0\r\n";
  for (const std::string status : {"99", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}) {
    batch += ":s" + status + "\r\nECHO " + status + ">%1\r\nGOTO end\r\n";
  }
  return batch + ":other\r\nECHO other>%1\r\n:end\r\n";
}

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace

std::string WhyUnavailable() {
  if (std::string missing = testing_support::MissingDosProgram(kPrograms); !missing.empty()) {
    return missing;
  }
  if (testing_support::FindProgram("dosbox").empty())
    return "no dosbox on PATH (Debian: apt-get install dosbox)";
  if (testing_support::FindProgram("timeout").empty())
    return "no timeout on PATH to bound DOSBox's run";
  return "";
}

DosboxRun::DosboxRun() {
  for (const std::string_view program : kPrograms) {
    PutFile("C/" + std::string(program),
            testing_support::ReadFile(DosBuildDirectory() + "/" + std::string(program)));
  }
  PutFile("C/STATUS.BAT", StatusBatch());
  std::filesystem::create_directories(HostPath("D"));
}

DosboxRun::~DosboxRun() {
  // The temporary directory cannot be removed while a file in it is immutable.
  for (const std::string& path : immutable_) {
    const int descriptor = open(path.c_str(), O_RDONLY);
    int flags = 0;
    if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    }
    if (descriptor >= 0) close(descriptor);
  }
}

std::string DosboxRun::HostPath(std::string_view drive_path) const { return root_ / drive_path; }

void DosboxRun::PutFile(std::string_view drive_path, std::string_view bytes) {
  const std::string path = HostPath(drive_path);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  testing_support::WriteFile(path, bytes);
}

void DosboxRun::MakeDirectory(std::string_view drive_path) {
  std::filesystem::create_directories(HostPath(drive_path));
}

// Root writes whatever the modes say, so for root the file is made immutable instead.
bool DosboxRun::MakeReadOnly(std::string_view drive_path) {
  const std::string path = HostPath(drive_path);
  if (geteuid() != 0) return chmod(path.c_str(), 0444) == 0;
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return false;
  int flags = 0;
  bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  flags |= FS_IMMUTABLE_FL;
  done = done && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  close(descriptor);
  if (done) immutable_.push_back(path);
  return done;
}

std::string DosboxRun::Batch() const {
  std::string batch = "@ECHO OFF\r\n";
  const auto line = [&batch](std::string_view text) { batch += std::string(text) + "\r\n"; };
  for (const DosCase& dos_case : cases_) {
    const std::string files = "C:\\" + dos_case.name + "\\";
    line("REM " + dos_case.name);
    line("CD " + dos_case.work);
    line("CLS");
    for (const std::string& before : dos_case.before) line(before);
    line("C:\\VECTORS.COM " + files + "VB.BIN");
    line(dos_case.command);
    line("CALL C:\\STATUS.BAT " + files + "STATUS.TXT");
    line("C:\\SCRDUMP.COM " + files + "SCREEN.DMP");
    line("C:\\VECTORS.COM " + files + "VA.BIN");
    for (const std::string& after : dos_case.after) line(after);
    line("CD \\");
  }
  line("ECHO done>C:\\DONE.TXT");
  return batch;
}

std::string DosboxRun::RunAll(std::chrono::seconds limit) {
  for (const DosCase& dos_case : cases_) {
    std::filesystem::create_directories(HostPath("C/" + dos_case.name));
  }
  PutFile("C/RUN.BAT", Batch());
  PutFile("dosbox.conf", kConfiguration);
  e2e::RunOptions run;
  run.argv = {testing_support::FindProgram("timeout"),
              "-k",
              "5",
              std::to_string(limit.count()),
              testing_support::FindProgram("dosbox"),
              "-conf",
              HostPath("dosbox.conf"),
              "-c",
              "mount c " + HostPath("C"),
              "-c",
              "mount d " + HostPath("D"),
              "-c",
              "c:",
              "-c",
              "CALL RUN.BAT",
              "-c",
              "exit"};
  // DOSBox keeps its own files under HOME: the temporary directory, not the user's.
  run.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + root_.path()};
  const e2e::RunResult result = e2e::RunBinary(run);
  if (result.exited && testing_support::FileExists(HostPath(kDoneMark))) return "";
  return "DOSBox did not run the batch to its end (exit status " +
         std::to_string(result.exit_status) + ", signal " + std::to_string(result.signal) + "):\n" +
         result.standard_output + result.standard_error;
}

CaseOutcome DosboxRun::Outcome(std::string_view name) const {
  const std::string files = "C/" + std::string(name) + "/";
  const auto read = [this, &files](std::string_view file) {
    const std::string path = HostPath(files + std::string(file));
    return testing_support::FileExists(path) ? testing_support::ReadFile(path) : std::string();
  };
  return {Trimmed(read("STATUS.TXT")), ParseScreenDump(read("SCREEN.DMP")), read("VB.BIN"),
          read("VA.BIN")};
}

}  // namespace kvasdorn::dosbox
