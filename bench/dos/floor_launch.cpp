// FLOORLCH DOOR_FILE OUTPUT INTERPRETER TAIL: the floor of KVASDORN.COM's door launch.
// It makes the program's file calls in their order on the same names (the door file
// opened and looked at, the create that finds the old OUTPUT, its first two bytes, its
// create, the reads, the one write, the closes), writes the same bytes, and starts
// INTERPRETER with TAIL and the same environment copy (COPYCMD=/Y added): every DOS call
// the launch cannot do without, and nothing else.
#include <array>

#include "../../tests/qemu/tools/qemu_tool.h"
#include "dos/host.h"

namespace {

using kvasdorn::dos::Dos;
using kvasdorn::dos::Handle;

constexpr std::size_t kBlock = 1024;
constexpr std::size_t kSpeedLine = 20;
constexpr std::string_view kSpeed = "9600";
constexpr std::uint8_t kEndMark = 0x1A;
constexpr std::uint8_t kFailed = 1;
constexpr char kUnasked[] = "COPYCMD=/Y";
constexpr std::size_t kParagraph = 16;

struct Bytes {
  std::array<std::uint8_t, kBlock + 8> data{};
  std::size_t size = 0;
};

Bytes g_door;
Bytes g_out;

void Check(Dos& host, bool ok) {
  if (!ok) host.Terminate(kFailed);
}

// The door file's lines as CHAIN.OUT holds them: CR between lines, LF before each next
// one, the speed line replaced, the end mark after the last.
void Rewrite(const Bytes& door, Bytes& out) {
  std::size_t line = 1;
  for (std::size_t at = 0; at < door.size; ++at) {
    const std::uint8_t byte = door.data[at];
    if (line == kSpeedLine && byte != '\r' && byte != '\n') {
      if (door.data[at - 1] == '\n')
        for (const char digit : kSpeed) out.data[out.size++] = static_cast<std::uint8_t>(digit);
      continue;
    }
    if (byte == '\n' && at + 1 == door.size) break;
    out.data[out.size++] = byte;
    if (byte == '\n') ++line;
  }
  out.data[out.size++] = kEndMark;
}

Handle OpenDoorFile(Dos& host, std::string_view path) {
  const auto opened = host.OpenFile(path, kvasdorn::dos::kReadAccess | kvasdorn::dos::kDenyWrite);
  Check(host, opened.error == 0);
  static_cast<void>(host.GetDeviceInformation(opened.value));
  std::array<std::uint8_t, 4> header{};
  Check(host, host.SeekFile(opened.value, 0).error == 0);
  Check(host, host.ReadFile(opened.value, header).error == 0);
  Check(host, host.SeekFileEnd(opened.value).error == 0);
  Check(host, host.SeekFile(opened.value, 0).error == 0);
  const auto got = host.ReadFile(opened.value, {g_door.data.data(), kBlock});
  Check(host, got.error == 0);
  g_door.size = got.value;
  return opened.value;
}

Handle CreateOutput(Dos& host, std::string_view path) {
  auto created = host.CreateNewFile(path, 0);
  if (created.error != 0) {
    const auto old = host.OpenFile(path, kvasdorn::dos::kReadAccess | kvasdorn::dos::kDenyNone);
    if (old.error == 0) {
      std::array<std::uint8_t, 2> probe{};
      static_cast<void>(host.ReadFile(old.value, probe));
      static_cast<void>(host.CloseFile(old.value));
    }
    created = host.CreateFile(path, 0);
  }
  Check(host, created.error == 0);
  static_cast<void>(host.GetDeviceInformation(created.value));
  return created.value;
}

// The caller's environment with COPYCMD=/Y at its end, in a block of its own.
std::uint16_t CopyEnvironment(Dos& host) {
  std::array<std::uint8_t, 1024> bytes{};
  const std::size_t got = host.ReadEnvironment(0, bytes);
  std::size_t end = 0;
  while (end + 1 < got && !(bytes[end] == 0 && bytes[end + 1] == 0)) ++end;
  if (end > 0) ++end;
  std::size_t size = end;
  for (const char letter : kUnasked) bytes[size++] = static_cast<std::uint8_t>(letter);
  bytes[size++] = 0;
  const auto block = host.AllocateEnvironmentCopy(
      static_cast<std::uint16_t>((size + kParagraph - 1) / kParagraph));
  Check(host, block.error == 0);
  host.WriteEnvironmentCopy(block.value, 0, {bytes.data(), size});
  return block.value;
}

void FloorLaunch(Dos& host) {
  using namespace kvasdorn::qemu_tools;
  std::string_view rest = CommandTail();
  const std::string_view door_path = NextWord(rest);
  const std::string_view out_path = NextWord(rest);
  const std::string_view interpreter = NextWord(rest);
  static_cast<void>(host.ResizeProgramBlock());

  const Handle door = OpenDoorFile(host, door_path);
  const Handle out = CreateOutput(host, out_path);
  Check(host, host.SeekFile(door, g_door.size).error == 0);
  // The reader's look past the first block; its buffer is the output's, not yet filled.
  Check(host, host.ReadFile(door, {g_out.data.data(), kBlock}).error == 0);
  static_cast<void>(host.CloseFile(door));
  Rewrite(g_door, g_out);
  const auto written = host.WriteFile(out, {g_out.data.data(), g_out.size});
  Check(host, written.error == 0 && written.value == g_out.size);
  Check(host, host.CloseFile(out) == 0);

  const ExecTail tail = ExecTailOf(rest);
  kvasdorn::dos::ExecParameterBlock block;
  block.command_tail = tail.View();
  block.environment_segment = CopyEnvironment(host);
  const std::uint16_t error = host.Execute(interpreter, block);
  static_cast<void>(host.FreeMemory({block.environment_segment, {}}));
  host.Terminate(error == 0 ? 0 : kFailed);
}

}  // namespace

int main(int argc, char** argv) { return kvasdorn::dos::RunOnHost(argc, argv, FloorLaunch); }
