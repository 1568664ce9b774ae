// The Windows host's process services: start-up data, memory, the traps DOS would keep,
// and the end of the process.
#include "dos/windows/windows_host.h"

#include <optional>
#include <string>
#include <string_view>

#include "dos/host.h"
#include "dos/parse_file_name.h"
#include "dos/program_queries.h"
#include "dos/windows/command_line.h"
#include "dos/windows/environment_block.h"
#include "dos/windows/win32_api.h"

namespace kvasdorn::dos {

namespace {

constexpr std::string_view kManual = "The manual: README.md in the KVASDORN sources";
constexpr std::string_view kLineEnd = "\r\n";

// A shell user's --help or --version is answered here and the process ends; the program
// itself never sees them.
void AnswerQueryAndExit(Dos& host) {
  const std::optional<std::string> answer = AnswerToQuery(host.CommandTail(), kManual, kLineEnd);
  if (!answer) return;
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  if (output != nullptr && output != INVALID_HANDLE_VALUE) {
    ::WriteFile(output, answer->data(), static_cast<DWORD>(answer->size()), &written, nullptr);
  }
  ExitProcess(0);
}

}  // namespace

// The tail comes from the process's own command line, never from argv: the C runtime's
// splitting would lose the difference between "KVASDORN/D" and "KVASDORN /D".
int RunOnHost(int /*argc*/, char** /*argv*/, HostedProgram program) {
  win32::WindowsHost host;
  AnswerQueryAndExit(host);
  program(host);
  return 0;
}

}  // namespace kvasdorn::dos

namespace kvasdorn::dos::win32 {
namespace {

constexpr Version kReportedVersion{5, 0};

HandleTable::Native StandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

std::vector<std::uint8_t> ProcessEnvironment() {
  char* strings = GetEnvironmentStringsA();
  std::vector<std::uint8_t> block = DosEnvironmentBlock(strings);
  if (strings != nullptr) FreeEnvironmentStringsA(strings);
  return block;
}

}  // namespace

WindowsHost::WindowsHost()
    : handles_({StandardHandle(STD_INPUT_HANDLE), StandardHandle(STD_OUTPUT_HANDLE),
                StandardHandle(STD_ERROR_HANDLE)}),
      command_tail_(CommandTailFromCommandLine(GetCommandLineA())),
      environment_(ProcessEnvironment()) {}

// The process's end closes what is still open; the standard handles are not ours.
WindowsHost::~WindowsHost() {
  for (Handle handle = 3; handle < kHandleCount; ++handle) {
    if (HandleTable::Native native = handles_.Find(handle)) CloseHandle(native);
  }
}

Version WindowsHost::GetVersion() { return kReportedVersion; }

// Windows has no interrupt vectors: a trap set is only remembered, so that the program
// gets back what it saved.
FarPointer WindowsHost::GetInterruptVector(std::uint8_t vector) { return vectors_[vector]; }

void WindowsHost::SetInterruptVector(std::uint8_t vector, FarPointer handler) {
  vectors_[vector] = handler;
}

// No trap is ever entered on this host: the address only has to differ from the system's.
FarPointer WindowsHost::TrapHandler(std::uint8_t vector) {
  return {0x0000, static_cast<std::uint16_t>(0x0100 + vector)};
}

// The interpreter gets memory of its own from Windows; there is nothing to give up.
std::uint16_t WindowsHost::ResizeProgramBlock() { return 0; }

Outcome<MemoryBlock> WindowsHost::AllocateMemory(std::uint16_t paragraphs) {
  const Outcome<MemoryBlock> block = memory_.Allocate(paragraphs);
  if (block.Failed()) Refuse(block.error);
  return block;
}

std::uint16_t WindowsHost::FreeMemory(MemoryBlock block) {
  const std::uint16_t error = memory_.Free(block);
  return error == 0 ? 0 : Refuse(error);
}

std::span<const std::uint8_t> WindowsHost::CommandTail() { return command_tail_; }

std::span<const std::uint8_t> WindowsHost::EnvironmentBlock() { return environment_; }

std::size_t WindowsHost::StackRoom() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  const int here = 0;
  return reinterpret_cast<ULONG_PTR>(&here) - low;
}

void WindowsHost::Terminate(std::uint8_t return_code) { ExitProcess(return_code); }

std::uint16_t WindowsHost::GetExtendedError() { return extended_error_; }

std::size_t WindowsHost::ParseFileName(std::span<const std::uint8_t> text, FileControlBlock& fcb) {
  return ParseFileNameIntoFcb(text, fcb);
}

std::uint16_t WindowsHost::Refuse(std::uint16_t error) {
  extended_error_ = error;
  return error;
}

}  // namespace kvasdorn::dos::win32
