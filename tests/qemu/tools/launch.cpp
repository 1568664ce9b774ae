// LAUNCH NAME W|R PROGRAM TAIL: tells the build machine "S NAME", so that it types the
// case's keys, then runs PROGRAM with TAIL; with W only once a key is waiting (or after
// about ten seconds), so that the key was typed ahead of the program and no shell came
// between. Ends with the program's exit status.
#include "dos/host.h"
#include "qemu_tool.h"

namespace {

constexpr std::uint16_t kTenSecondsOfTicks = 182;

void WaitForKey() {
  using namespace kvasdorn::qemu_tools;
  const std::uint16_t start = BiosWord(kTimerTicks);
  while (BiosWord(kKeyboardHead) == BiosWord(kKeyboardTail) &&
         static_cast<std::uint16_t>(BiosWord(kTimerTicks) - start) < kTenSecondsOfTicks) {
  }
}

void Launch(kvasdorn::dos::Dos& host) {
  using namespace kvasdorn::qemu_tools;
  std::string_view rest = CommandTail();
  const std::string_view name = NextWord(rest);
  const std::string_view mode = NextWord(rest);
  const std::string_view program = NextWord(rest);
  const ExecTail tail = ExecTailOf(rest);
  ForgetTypedKeys();
  std::array<char, 40> told{'S', ' '};
  for (std::size_t at = 0; at < name.size() && at + 2 < told.size(); ++at) told[at + 2] = name[at];
  Tell({told.data(), name.size() + 2});
  if (mode == "W") WaitForKey();
  RunAndEnd(host, program, tail);
}

}  // namespace

int main(int argc, char** argv) { return kvasdorn::dos::RunOnHost(argc, argv, Launch); }
