// The Windows host's EXEC: the interpreter by its exact path, the wait, the child's
// exit code, and DOS's errors for a start that fails.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dos/windows/win32_api.h"
#include "dos/windows/windows_host.h"
#include "scratch_directory.h"
#include "support/row_name.h"

namespace kvasdorn::dos::windows {
namespace {

std::string SystemInterpreter() {
  std::array<char, MAX_PATH + 1> directory{};
  GetSystemDirectoryA(directory.data(), static_cast<UINT>(directory.size()));
  return std::string(directory.data()) + "\\cmd.exe";
}

// DOS's tail for "/C " and `text`: count byte, the characters, CR.
std::vector<std::uint8_t> InterpreterTail(std::string_view text) {
  const std::string counted = "/C " + std::string(text);
  std::vector<std::uint8_t> tail(counted.size() + 2);
  tail.front() = static_cast<std::uint8_t>(counted.size());
  std::copy(counted.begin(), counted.end(), tail.begin() + 1);
  tail.back() = 0x0D;
  return tail;
}

class WindowsProgramsTest : public testing::Test {
 protected:
  std::uint16_t Run(std::string_view path, std::string_view text) {
    const std::vector<std::uint8_t> tail = InterpreterTail(text);
    ExecParameterBlock block;
    block.command_tail = tail;
    return host_.Execute(path, block);
  }

  // What the interpreter writes to standard output for `text`, through a host whose
  // standard output is a file.
  std::string OutputOf(std::string_view text) {
    const std::string output = scratch_.Path() + "output.txt";
    const HANDLE file = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file);
    WindowsHost redirected;
    SetStdHandle(STD_OUTPUT_HANDLE, saved);

    const std::vector<std::uint8_t> tail = InterpreterTail(text);
    ExecParameterBlock block;
    block.command_tail = tail;
    EXPECT_EQ(redirected.Execute(SystemInterpreter(), block), 0);
    CloseHandle(file);
    return ReadWholeFile(output);
  }

  ScratchDirectory scratch_;
  WindowsHost host_;
};

TEST_F(WindowsProgramsTest, WaitsForTheChildAndKeepsItsExitCode) {
  EXPECT_EQ(Run(SystemInterpreter(), "exit 3"), 0);
  EXPECT_EQ(host_.GetChildReturnCode(), 3);
}

TEST_F(WindowsProgramsTest, ReturnCodeKeepsTheLowByteOfTheExitCode) {
  EXPECT_EQ(Run(SystemInterpreter(), "exit 300"), 0);
  EXPECT_EQ(host_.GetChildReturnCode(), 300 & 0xFF);
}

TEST_F(WindowsProgramsTest, ChildCarriesOutTheCommandInTheCurrentDirectory) {
  WriteWholeFile(scratch_.Path() + "CHAIN.OUT", std::string("line\r\x1A", 6));
  CreateDirectoryA((scratch_.Path() + "ZELK").c_str(), nullptr);
  WriteWholeFile(scratch_.Path() + "ZELK\\CHAIN.TXT", "old");
  EXPECT_EQ(Run(SystemInterpreter(), "COPY CHAIN.OUT ZELK\\CHAIN.TXT"), 0);
  EXPECT_EQ(ReadWholeFile(scratch_.Path() + "ZELK\\CHAIN.TXT"), std::string("line\r\x1A", 6))
      << "COPY without switches copies bytes, the end mark included";
}

TEST_F(WindowsProgramsTest, ChildWritesToTheProgramsStandardOutput) {
  EXPECT_NE(OutputOf("echo kvasdorn").find("kvasdorn"), std::string::npos);
}

// The interpreter sees COPYCMD=/Y, whatever the caller set, and every other variable as
// the caller spelled it.
TEST_F(WindowsProgramsTest, ChildGetsCopyCommandThatNeverAsks) {
  for (const char* callers : {"/-Y", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(callers == nullptr ? "no COPYCMD" : callers);
    SetEnvironmentVariableA("COPYCMD", callers);
    SetEnvironmentVariableA("KvasdornProbe", "Mixed Case");
    const std::string seen = OutputOf("set");
    SetEnvironmentVariableA("COPYCMD", nullptr);
    SetEnvironmentVariableA("KvasdornProbe", nullptr);
    EXPECT_NE(seen.find("COPYCMD=/Y\r\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("/-Y"), std::string::npos) << seen;
    EXPECT_NE(seen.find("KvasdornProbe=Mixed Case\r\n"), std::string::npos) << seen;
  }
}

struct FailedStartCase {
  const char* name;
  const char* path;  // "#" stands for the scratch directory
  std::uint16_t error;
};

class FailedStartTest : public WindowsProgramsTest,
                        public testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStartTest, ReportsDosError) {
  WriteWholeFile(scratch_.Path() + "NOTEXE.EXE", "this is text, not a program");
  WriteWholeFile(scratch_.Path() + "README.TXT", "this is text, not a program");
  std::string path = GetParam().path;
  if (const std::size_t mark = path.find('#'); mark != std::string::npos) {
    path.replace(mark, 1, scratch_.Path());
  }
  EXPECT_EQ(Run(path, "exit 0"), GetParam().error);
  EXPECT_EQ(host_.GetExtendedError(), GetParam().error);
}

const FailedStartCase kFailedStarts[] = {
    {"EmptyPathIsFileNotFound", "", kFileNotFound},
    {"MissingFileIsFileNotFound", "#nosuch.exe", kFileNotFound},
    {"MissingDirectoryIsPathNotFound", "#nosuch\\cmd.exe", kPathNotFound},
    {"TextFileNamedExeIsNotAProgram", "#NOTEXE.EXE", kBadFormat},
    {"TextFileIsNotAProgram", "#README.TXT", kBadFormat},
    // cmd.exe lies in the system directory and on PATH, but never in the current one.
    {"RelativePathIsNotSearched", "cmd.exe", kFileNotFound},
    {"NameWithoutExtensionGetsNone", "#NOTEXE", kFileNotFound},
};

INSTANTIATE_TEST_SUITE_P(Rows, FailedStartTest, testing::ValuesIn(kFailedStarts),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::dos::windows
