// The Windows host's process services and its console without a console window.
#include "dos/windows/windows_host.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos_text.h"
#include "dos/windows/win32_api.h"
#include "dos/windows/windows_command_lines.h"
#include "support/environment_text.h"

namespace kvasdorn::dos::windows {
namespace {

using namespace std::string_literals;

TEST(WindowsHost, ReportsDosFive) {
  WindowsHost host;
  EXPECT_EQ(host.GetVersion().major, 5);
  EXPECT_EQ(host.GetVersion().minor, 0);
}

// However the test program was started (a path with "\" or "/", quoted or not), its
// name is no part of the tail, and the tail is the rest of its command line (up to the
// tail's room).
TEST(WindowsHost, TakesTheTailFromTheProcesssCommandLine) {
  WindowsHost host;
  const std::span<const std::uint8_t> tail = host.CommandTail();
  ASSERT_FALSE(tail.empty());
  const std::string text(tail.begin(), tail.end() - 1);
  const std::string_view command_line = GetCommandLineA();
  const std::size_t at = command_line.rfind(text);
  ASSERT_NE(at, std::string_view::npos) << command_line << " / " << text;
  EXPECT_TRUE(at + text.size() == command_line.size() || text.size() == kLongestTailText)
      << command_line << " / " << text;
  std::string lower_case = text;
  for (char& c : lower_case) c = AsciiLower(c);
  EXPECT_EQ(lower_case.find("kvasdorn_windows_tests"), std::string::npos) << text;
}

TEST(WindowsHost, EnvironmentHasUpperCaseNamesAndUnchangedValues) {
  SetEnvironmentVariableA("KvasdornProbe", "Mixed Case");
  WindowsHost host;
  SetEnvironmentVariableA("KvasdornProbe", nullptr);
  const std::string text = testing_support::WholeEnvironment(host);
  EXPECT_NE(text.find("\0KVASDORNPROBE=Mixed Case\0"s), std::string::npos);
  EXPECT_EQ(text.find("KvasdornProbe"), std::string::npos);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\0\0"s) << "an empty entry ends the block";
}

TEST(WindowsHost, ComSpecIsFoundUnderDossName) {
  ASSERT_GT(GetEnvironmentVariableA("ComSpec", nullptr, 0), 0u) << "Windows sets ComSpec";
  WindowsHost host;
  const std::string text = testing_support::WholeEnvironment(host);
  EXPECT_TRUE(text.starts_with("COMSPEC=") || text.find("\0COMSPEC="s) != std::string::npos);
}

TEST(WindowsHost, GivesBackTheTrapHandlersItWasGiven) {
  WindowsHost host;
  const FarPointer handler{0x1234, 0x5678};
  host.SetInterruptVector(0, handler);
  host.SetInterruptVector(4, {0x9ABC, 0xDEF0});
  EXPECT_EQ(host.GetInterruptVector(0), handler);
  EXPECT_EQ(host.GetInterruptVector(4), (FarPointer{0x9ABC, 0xDEF0}));
}

TEST(WindowsHost, ResizingTheProgramBlockSucceeds) {
  WindowsHost host;
  EXPECT_EQ(host.ResizeProgramBlock(), 0);
}

TEST(WindowsHost, StackRoomIsTheThreadsStack) {
  WindowsHost host;
  const std::size_t room = host.StackRoom();
  EXPECT_GT(room, 246u + 576u) << "the interpreter call's work area and reserve";
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  EXPECT_LT(room, high - low);
}

TEST(WindowsHost, FreedMemoryCannotBeFreedAgain) {
  WindowsHost host;
  const Outcome<MemoryBlock> block = host.AllocateMemory(4);
  ASSERT_FALSE(block.Failed());
  EXPECT_EQ(block.value.bytes.size(), 64u);
  EXPECT_EQ(host.FreeMemory(block.value), 0);
  EXPECT_EQ(host.FreeMemory(block.value), 9);
  EXPECT_EQ(host.GetExtendedError(), 9);
}

TEST(WindowsHost, ParsesFileNamesAsDosDoes) {
  WindowsHost host;
  const std::string text = "COPY CHAIN.OUT \\ZELK\\CHAIN.TXT\r";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  FileControlBlock fcb;
  const std::size_t taken = host.ParseFileName(bytes, fcb);
  EXPECT_EQ(taken, 4u);
  EXPECT_EQ(std::string(fcb.name.begin(), fcb.name.end()), "COPY    ");
  EXPECT_EQ(std::string(fcb.extension.begin(), fcb.extension.end()), "   ");
}

TEST(WindowsHost, VideoIsATerminalInTextMode) {
  WindowsHost host;
  const VideoMode video = host.GetVideoMode();
  EXPECT_TRUE(video.terminal);
  EXPECT_EQ(video.mode, 3);
  EXPECT_GE(video.columns, 1);
  EXPECT_FALSE(host.LocateScreenMemory().has_value());
}

// Run with standard output in a file or a pipe, as CI runs it: not the console.
TEST(WindowsHost, RedirectedStandardOutputIsNoConsole) {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    GTEST_SKIP() << "standard output is a console here";
  }
  WindowsHost host;
  const Outcome<std::uint16_t> device = host.GetDeviceInformation(kStandardOutput);
  ASSERT_FALSE(device.Failed());
  const std::uint16_t console_bits = kDeviceIsCharacterDevice | kDeviceIsStandardOutput;
  EXPECT_NE(device.value & console_bits, console_bits);
  EXPECT_EQ(host.GetVideoMode().columns, 80);
}

}  // namespace
}  // namespace kvasdorn::dos::windows
