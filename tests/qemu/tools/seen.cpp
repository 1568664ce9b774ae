// SEEN FILE: writes into FILE what a program started now finds: the INT 23h handler
// (offset, segment), DOS's allocation strategy (5800h, 2 bytes) and its environment block
// up to and with its empty entry. SEEN /C TEXT, as the command interpreter that COMSPEC
// names: writes the same into SEEN.BIN in the current directory, then runs
// A:\COMMAND.COM with its own tail, so that the COPY is still made, and ends with its
// exit code.
#include "dos/host.h"
#include "qemu_tool.h"

namespace {

using kvasdorn::dos::native::OwnRegisters;
using kvasdorn::dos::native::Registers;

constexpr char kSeenFile[] = "SEEN.BIN";
constexpr std::string_view kInterpreter = "A:\\COMMAND.COM";

// Read before the DOS host stands: it puts its own INT 23h and first fit in place.
bool WriteWhatIsSeen(const char* name) {
  Registers vector = OwnRegisters(0x3523);
  kvasdorn_int21(&vector);
  Registers strategy = OwnRegisters(0x5800);
  kvasdorn_int21(&strategy);
  const std::array<std::uint16_t, 3> seen{static_cast<std::uint16_t>(vector.ebx), vector.es,
                                          static_cast<std::uint16_t>(strategy.eax)};
  const std::uint16_t environment = *reinterpret_cast<const std::uint16_t*>(
      std::uintptr_t{kvasdorn::dos::native::kPspEnvironmentSegment});
  kvasdorn::qemu_tools::OutputFile file(name);
  return file.Write(seen.data(), sizeof seen) &&
         file.WriteFar(environment, 0, kvasdorn::qemu_tools::EnvironmentBlockSize(environment));
}

void RunTheInterpreter(kvasdorn::dos::Dos& host) {
  using namespace kvasdorn::qemu_tools;
  RunAndEnd(host, kInterpreter, ExecTailOf(CommandTail()));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kvasdorn::qemu_tools;
  std::string_view rest = CommandTail();
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!rest.starts_with("/C") && !rest.starts_with("/c")) {
    const kvasdorn::dosbox_tools::FileName name = kvasdorn::dosbox_tools::FileNameFromTail();
    return WriteWhatIsSeen(name.data()) ? 0 : 1;
  }
  WriteWhatIsSeen(kSeenFile);
  return kvasdorn::dos::RunOnHost(argc, argv, RunTheInterpreter);
}
