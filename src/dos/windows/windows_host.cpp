// The Windows host's process services: the command tail and environment from the
// process's own, the stack, the answers to a shell's queries, and the end of the process.
#include "dos/windows/windows_host.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/emulated/program_queries.h"
#include "dos/host.h"
#include "dos/windows/environment_block.h"
#include "dos/windows/win32_api.h"
#include "dos/windows/windows_command_lines.h"

namespace kvasdorn::dos {

namespace {

constexpr std::string_view kManual = "The manual: kvasdorn.txt, beside kvasdorn.exe";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

// The tail comes from the process's own command line, never from argv: the C runtime's
// splitting would lose the difference between "KVASDORN/D" and "KVASDORN /D".
int RunOnHost(int /*argc*/, char** /*argv*/, HostedProgram program) {
  windows::WindowsHost host;
  program(host);
  return 0;
}

}  // namespace kvasdorn::dos

namespace kvasdorn::dos::windows {
namespace {

// Windows' longest path, with its zero byte.
constexpr std::size_t kLongPathRoom = 32768;

HandleTable::Native StandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// The tail from the process's command line, read with the program's own file name.
std::vector<std::uint8_t> ProcessCommandTail() {
  std::vector<char> module_path(kLongPathRoom);
  const DWORD length =
      GetModuleFileNameA(nullptr, module_path.data(), static_cast<DWORD>(module_path.size()));
  const std::string_view path(module_path.data(),
                              std::min<std::size_t>(length, module_path.size()));
  return CommandTailFromCommandLine(GetCommandLineA(), ProgramFileName(path));
}

std::vector<std::uint8_t> ProcessEnvironment() {
  char* strings = GetEnvironmentStringsA();
  std::vector<std::uint8_t> block = DosEnvironmentBlock(strings);
  if (strings != nullptr) FreeEnvironmentStringsA(strings);
  return block;
}

}  // namespace

WindowsHost::WindowsHost()
    : EmulatedDos(ProcessCommandTail(), ProcessEnvironment()),
      handles_({StandardHandle(STD_INPUT_HANDLE), StandardHandle(STD_OUTPUT_HANDLE),
                StandardHandle(STD_ERROR_HANDLE)}) {}

// The process's end closes what is still open; the standard handles are not ours.
WindowsHost::~WindowsHost() {
  for (Handle handle = 3; handle < kHandleCount; ++handle) {
    if (HandleTable::Native native = handles_.Find(handle)) CloseHandle(native);
  }
}

std::size_t WindowsHost::StackRoom() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  const int here = 0;
  return reinterpret_cast<ULONG_PTR>(&here) - low;
}

void WindowsHost::Terminate(std::uint8_t return_code) { ExitProcess(return_code); }

void WindowsHost::AnswerQuery(std::string_view parameter) {
  AnswerQueryAndExit(*this, parameter, kManual, kLineEnd);
}

}  // namespace kvasdorn::dos::windows
