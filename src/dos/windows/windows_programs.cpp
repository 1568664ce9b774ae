// The Windows host's EXEC: the command interpreter started by its exact path with the
// command line "PATH" /C TEXT and COPYCMD=/Y in its environment, waited for, and its
// exit code kept for function 4Dh.
#include <string>

#include "dos/windows/environment_block.h"
#include "dos/windows/win32_api.h"
#include "dos/windows/windows_command_lines.h"
#include "dos/windows/windows_errors.h"
#include "dos/windows/windows_host.h"

namespace kvasdorn::dos::windows {
namespace {

constexpr DWORD kReturnCodeMask = 0xFF;

// The child works on the program's standard handles, as a DOS child inherits them.
HANDLE Inherited(HandleTable::Native native) {
  if (native != nullptr) SetHandleInformation(native, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return native;
}

// The process's own environment, in Windows' spelling, but for the COPYCMD that keeps
// cmd's COPY from asking.
std::string ChildEnvironment() {
  char* strings = GetEnvironmentStringsA();
  std::string environment = InterpreterEnvironment(strings);
  if (strings != nullptr) FreeEnvironmentStringsA(strings);
  return environment;
}

}  // namespace

std::uint16_t WindowsHost::Execute(std::string_view path, const ExecParameterBlock& block) {
  // DOS finds no file under an empty name; Windows would take the application name
  // as missing and look for a program in the command line instead.
  if (path.empty()) return Refuse(kFileNotFound);
  const std::string application(path);
  std::string command_line = InterpreterCommandLine(path, block.command_tail);

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inherited(handles_.Find(0));
  startup.hStdOutput = Inherited(handles_.Find(kStandardOutput));
  startup.hStdError = Inherited(handles_.Find(kStandardError));
  PROCESS_INFORMATION child{};
  // No search: the application is the path as given, relative ones from the current
  // directory.
  std::string environment = ChildEnvironment();
  if (!CreateProcessA(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                      environment.data(), nullptr, &startup, &child)) {
    return Refuse(ExecErrorFromWindows(GetLastError()));
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  // AL holds the child's code; AH 0 says it ended normally.
  child_return_code_.Keep(static_cast<std::uint16_t>(exit_code & kReturnCodeMask));
  return 0;
}

std::uint16_t WindowsHost::GetChildReturnCode() { return child_return_code_.Take(); }

}  // namespace kvasdorn::dos::windows
