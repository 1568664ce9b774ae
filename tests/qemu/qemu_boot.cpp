// Making the disks and the batch file, running QEMU headless with its monitor on a
// socket, typing the cases' keys, and reading the results back with mtools.
#include "qemu/qemu_boot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "e2e/e2e_support.h"
#include "support/host_files.h"

extern char** environ;

namespace kvasdorn::qemu {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSmallDiskCylinders = 10;
constexpr int kMainDiskCylinders = 20;
constexpr std::string_view kDoneMark = "DONE.TXT";
constexpr std::chrono::milliseconds kTick{10};

std::string Results(std::string_view name) { return "R\\" + std::string(name); }

// The monitor's socket, connected once QEMU has made it.
class Monitor {
 public:
  explicit Monitor(const std::string& path) : path_(path) {}
  ~Monitor() {
    if (socket_ >= 0) close(socket_);
  }
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void Type(const std::string& key) { Command("sendkey " + key); }
  void Command(const std::string& command) {
    if (!Connected()) return;
    const std::string line = command + "\n";
    if (write(socket_, line.data(), line.size()) < 0) return;
    Drain();
  }
  void Drain() {
    if (socket_ < 0) return;
    char discard[512];
    while (read(socket_, discard, sizeof discard) > 0) {
    }
  }

 private:
  bool Connected() {
    if (socket_ >= 0) return true;
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(descriptor);
      return false;
    }
    fcntl(descriptor, F_SETFL, O_NONBLOCK);
    socket_ = descriptor;
    return true;
  }

  std::string path_;
  int socket_ = -1;
};

// The keys of the case that runs now, as the guest's marks start and end it.
class KeyPlan {
 public:
  explicit KeyPlan(const std::vector<BootCase>& cases) {
    for (const BootCase& boot_case : cases) {
      if (boot_case.keys) plans_.emplace(boot_case.name, *boot_case.keys);
    }
  }
  void Told(std::string_view line, Clock::time_point now) {
    if (line.starts_with("S ")) {
      const auto plan = plans_.find(std::string(line.substr(2)));
      active_ = plan == plans_.end() ? nullptr : &plan->second;
      if (active_) next_ = now + active_->delay;
      typed_ = false;
    } else if (line.starts_with("E ")) {
      active_ = nullptr;
    }
  }
  void Tick(Monitor& monitor, Clock::time_point now) {
    if (!active_ || now < next_) return;
    const bool first = !typed_;
    typed_ = true;
    for (const std::string& key :
         first || active_->again.empty() ? active_->names : active_->again) {
      monitor.Type(key);
    }
    if (active_->repeat.count() == 0) {
      active_ = nullptr;
    } else {
      next_ = now + active_->repeat;
    }
  }

 private:
  std::map<std::string, Keys> plans_;
  const Keys* active_ = nullptr;
  bool typed_ = false;
  Clock::time_point next_;
};

}  // namespace

std::string FreedosImage() {
  const char* chosen = std::getenv("KVASDORN_FREEDOS_IMAGE");
  return chosen && *chosen ? chosen : KVASDORN_FREEDOS_IMAGE_DEFAULT;
}

std::string WhyUnavailable() {
  if (std::string missing = testing_support::MissingDosProgram(kDosPrograms); !missing.empty()) {
    return missing;
  }
  if (!testing_support::FileExists(FreedosImage())) return "no FreeDOS floppy " + FreedosImage();
  if (testing_support::FindProgram("qemu-system-i386").empty()) {
    return "no qemu-system-i386 on PATH (Debian: apt-get install qemu-system-x86)";
  }
  for (const char* tool : {"mcopy", "mformat", "mattrib", "minfo"}) {
    if (testing_support::FindProgram(tool).empty())
      return std::string("no ") + tool + " on PATH (Debian: mtools)";
  }
  if (testing_support::FindProgram("mkfs.fat").empty()) return "no mkfs.fat (Debian: dosfstools)";
  return "";
}

std::vector<std::string> ChangeTo(std::string_view drive_directory) {
  return {std::string(drive_directory.substr(0, 2)),
          "CD " + std::string(drive_directory.size() > 2 ? drive_directory.substr(2) : "\\")};
}

QemuBoot::QemuBoot(std::vector<std::string> config) : config_(std::move(config)) {
  drives_.emplace('A', FatImage::CopyOf(FreedosImage(), root_ / "a.img"));
  drives_.emplace('B', FatImage::Floppy(root_ / "b.img"));
  drives_.emplace('C', FatImage::HardDisk(root_ / "c.img", kMainDiskCylinders));
  drives_.emplace('D', FatImage::HardDisk(root_ / "d.img", kSmallDiskCylinders));
  drives_.emplace('E', FatImage::HardDisk(root_ / "e.img", kSmallDiskCylinders));
  for (const std::string_view program : kDosPrograms) {
    Drive('A').Put(program,
                   testing_support::ReadFile(DosBuildDirectory() + "/" + std::string(program)));
  }
}

FatImage& QemuBoot::Drive(char letter) { return drives_.at(letter); }

std::string QemuBoot::Batch() const {
  std::string batch = "@ECHO OFF\r\n";
  const auto line = [&batch](std::string_view text) { batch += std::string(text) + "\r\n"; };
  for (const BootCase& boot_case : cases_) {
    const std::string results = "C:\\" + Results(boot_case.name) + "\\";
    line("REM " + boot_case.name);
    for (const std::string& change : ChangeTo(boot_case.work)) line(change);
    line("CLS");
    for (const std::string& before : boot_case.before) line(before);
    line("A:\\VECTORS.COM " + results + "VB.BIN");
    const bool marked = boot_case.keys.has_value();
    if (marked && !boot_case.command.starts_with("A:\\LAUNCH"))
      line("A:\\MARK.COM S " + boot_case.name);
    line(boot_case.command);
    line("ECHO %ERRORLEVEL% >" + results + "ST.TXT");
    if (marked) line("A:\\MARK.COM E " + boot_case.name);
    line("A:\\SCREEN.COM " + results + "SC.DMP");
    line("A:\\VECTORS.COM " + results + "VA.BIN");
    for (const std::string& after : boot_case.after) line(after);
    line("C:");
    line("CD \\");
  }
  line("ECHO done>C:\\" + std::string(kDoneMark));
  line("A:\\QEXIT.COM");
  return batch;
}

std::string QemuBoot::RunAll(std::chrono::seconds limit) {
  for (const BootCase& boot_case : cases_) Drive('C').MakeDirectory(Results(boot_case.name));
  std::string config;
  for (const std::string& entry : config_) config += entry + "\r\n";
  Drive('A').Put("CONFIG.SYS", config);
  Drive('A').Put("AUTOEXEC.BAT", Batch());

  const std::string told = root_ / "told.txt";
  const std::string monitor_path = root_ / "monitor";
  const std::string log = root_ / "qemu.log";
  std::vector<std::string> arguments = {
      testing_support::FindProgram("qemu-system-i386"),
      "-display",
      "none",
      "-m",
      "16",
      "-no-reboot",
      "-nic",
      "none",
      "-boot",
      "a",
      "-drive",
      "file=" + Drive('A').path() + ",if=floppy,index=0,format=raw",
      "-drive",
      "file=" + Drive('B').path() + ",if=floppy,index=1,format=raw,readonly=on"};
  int index = 0;
  for (const char letter : {'C', 'D', 'E'}) {
    arguments.insert(arguments.end(), {"-drive", "file=" + Drive(letter).path() +
                                                     ",if=ide,index=" + std::to_string(index++) +
                                                     ",format=raw,media=disk"});
  }
  arguments.insert(arguments.end(),
                   {"-device", "isa-debug-exit,iobase=0xf4,iosize=0x04", "-chardev",
                    "file,id=told,path=" + told, "-device", "isa-debugcon,iobase=0xe9,chardev=told",
                    "-monitor", "unix:" + monitor_path + ",server=on,wait=off"});
  arguments.insert(arguments.end(), machine_options_.begin(), machine_options_.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "QEMU could not be started";

  Monitor monitor(monitor_path);
  KeyPlan plan(cases_);
  const Clock::time_point deadline = Clock::now() + limit;
  std::size_t seen = 0;
  int wait_status = 0;
  bool ended = false;
  while (!ended) {
    std::this_thread::sleep_for(kTick);
    const Clock::time_point now = Clock::now();
    if (testing_support::FileExists(told)) {
      told_ = testing_support::ReadFile(told);
      for (std::size_t end; (end = told_.find('\n', seen)) != std::string::npos; seen = end + 1) {
        plan.Told(std::string_view(told_).substr(seen, end - seen), now);
        if (std::getenv("KVASDORN_QEMU_KEEP")) {
          std::fprintf(stderr, "%6.2f %s\n",
                       std::chrono::duration<double>(now - (deadline - limit)).count(),
                       told_.substr(seen, end - seen).c_str());
        }
      }
    }
    plan.Tick(monitor, now);
    monitor.Drain();
    ended = waitpid(pid, &wait_status, WNOHANG) == pid;
    if (!ended && now > deadline) {
      monitor.Command("screendump " + (root_ / "screen.ppm"));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      Keep();
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      return "QEMU did not end within " + std::to_string(limit.count()) + " s; the guest told:\n" +
             told_ + testing_support::ReadFile(log);
    }
  }
  Keep();
  if (Drive('C').Get(kDoneMark)) return "";
  return "the batch did not run to its end; the guest told:\n" + told_ +
         testing_support::ReadFile(log);
}

// For a look at what went wrong: the disks, the log and the last screen, where asked.
void QemuBoot::Keep() const {
  const char* keep = std::getenv("KVASDORN_QEMU_KEEP");
  if (!keep || !*keep) return;
  const std::string into = std::string(keep) + "/" + std::to_string(getpid()) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(this));
  std::filesystem::create_directories(into);
  for (const auto& entry : std::filesystem::directory_iterator(root_.path())) {
    if (entry.is_regular_file()) std::filesystem::copy(entry.path(), into);
  }
}

CaseOutcome QemuBoot::Outcome(std::string_view name) const {
  const FatImage& c = drives_.at('C');
  const std::string results = Results(name) + "\\";
  std::string status = c.Get(results + "ST.TXT").value_or("");
  while (!status.empty() &&
         (status.back() == ' ' || status.back() == '\r' || status.back() == '\n'))
    status.pop_back();
  const std::optional<std::string> dump = c.Get(results + "SC.DMP");
  return {status, dump ? std::optional<Screen>(ParseScreen(*dump)) : std::nullopt,
          c.Get(results + "VB.BIN").value_or(""), c.Get(results + "VA.BIN").value_or("")};
}

}  // namespace kvasdorn::qemu
