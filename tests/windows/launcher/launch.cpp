// Starts a program with an exact command line, which no shell or C runtime would pass
// through unchanged, and ends with the program's exit code. The end-to-end tests use it
// for the command tail's option group ("KVASDORN/D \ZELK\") and for runs with an edited
// environment.
//
//   kvasdorn_launch PROGRAM LINE_FILE [-NAME | NAME=VALUE]...
//
// PROGRAM is started by its path (no search), with the bytes of LINE_FILE as its
// command line. -NAME drops every variable of that name, in any case; NAME=VALUE adds
// one. Failures of the launcher itself end with kLauncherFailed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kLauncherFailed = 125;

std::optional<std::string> ReadWhole(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool SameName(std::string_view entry, std::string_view name) {
  if (entry.size() <= name.size() || entry[name.size()] != '=') return false;
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, entry.data(),
                        static_cast<int>(name.size()), name.data(),
                        static_cast<int>(name.size())) == CSTR_EQUAL;
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> entries;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry != '\0'; entry += std::string_view(entry).size() + 1) {
    entries.emplace_back(entry);
  }
  FreeEnvironmentStringsA(strings);
  return entries;
}

void ApplyEdit(std::vector<std::string>& entries, std::string_view edit) {
  if (edit.starts_with('-')) {
    std::erase_if(entries,
                  [&](const std::string& entry) { return SameName(entry, edit.substr(1)); });
  } else {
    entries.emplace_back(edit);
  }
}

std::string EnvironmentBlock(const std::vector<std::string>& entries) {
  std::string block;
  for (const std::string& entry : entries) block.append(entry).push_back('\0');
  block.push_back('\0');
  return block;
}

int Fail(const char* what) {
  std::fprintf(stderr, "kvasdorn_launch: %s (Windows error %lu)\n", what, GetLastError());
  return kLauncherFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvasdorn_launch PROGRAM LINE_FILE [-NAME | NAME=VALUE]...\n");
    return kLauncherFailed;
  }
  std::optional<std::string> line = ReadWhole(argv[2]);
  if (!line) return Fail("cannot read the command line file");
  std::vector<std::string> entries = CurrentEnvironment();
  for (int i = 3; i < argc; ++i) ApplyEdit(entries, argv[i]);
  std::string environment = EnvironmentBlock(entries);

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(argv[1], line->data(), nullptr, nullptr, TRUE, 0, environment.data(), nullptr,
                      &startup, &child)) {
    return Fail("cannot start the program");
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD exit_code = kLauncherFailed;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(exit_code);
}
