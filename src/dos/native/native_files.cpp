// The DOS host's file services, the file-name parse and EXEC: each the INT 21h function
// named in dos.h, with names and buffers copied into the program's segment where DOS
// wants them ended by a zero byte or a CR.
#include <algorithm>

#include "dos/dos_text.h"
#include "dos/native/native_host.h"
#include "dos/native/native_layout.h"

namespace kvasdorn::dos::native {
namespace {

constexpr std::size_t kLongestPath = 255;
constexpr std::uint8_t kFirstDosWithExtendedErrors = 3;

// A DOS path or program name as DOS takes it: ended by a zero byte.
struct ZeroEndedPath {
  explicit ZeroEndedPath(std::string_view path) {
    const std::size_t length = std::min(path.size(), kLongestPath);
    std::copy_n(path.begin(), length, chars.begin());
    chars[length] = '\0';
    fits = path.size() <= kLongestPath;
  }
  std::array<char, kLongestPath + 1> chars;  // DOS reads up to the zero byte only
  bool fits = false;
};

// Functions 3Fh and 40h take the same registers: the handle, the count and the bytes.
Registers ByteTransfer(std::uint16_t function, Handle handle, const void* bytes,
                       std::size_t count) {
  Registers registers = OwnRegisters(function);
  registers.ebx = handle;
  registers.ecx = static_cast<std::uint16_t>(count);
  registers.edx = NearOffset(bytes);
  return registers;
}

template <typename T>
Outcome<T> Answer(const Registers& result, T value) {
  if (result.carry) return {{}, Low16(result.eax)};
  return {value, 0};
}

}  // namespace

// The program never changes drive: the first answer holds for its life.
std::uint8_t NativeHost::GetCurrentDrive() {
  if (current_drive_ == kDriveNotAsked) {
    current_drive_ = static_cast<std::uint8_t>(CallDos(OwnRegisters(0x1900)).eax);
  }
  return current_drive_;
}

Outcome<Handle> NativeHost::OpenOrCreate(std::uint16_t function, std::string_view path,
                                         std::uint16_t cx) {
  const ZeroEndedPath name(path);
  if (!name.fits) return {{}, last_error_ = kPathNotFound};
  Registers registers = OwnRegisters(function);
  registers.ecx = cx;
  registers.edx = NearOffset(name.chars.data());
  const Registers result = CallDos(registers);
  return Answer<Handle>(result, Low16(result.eax));
}

Outcome<Handle> NativeHost::OpenFile(std::string_view path, std::uint8_t access) {
  return OpenOrCreate(static_cast<std::uint16_t>(0x3D00 | access), path, 0);
}

Outcome<Handle> NativeHost::CreateFile(std::string_view path, std::uint16_t attributes) {
  return OpenOrCreate(0x3C00, path, attributes);
}

Outcome<Handle> NativeHost::CreateNewFile(std::string_view path, std::uint16_t attributes) {
  return OpenOrCreate(0x5B00, path, attributes);
}

std::uint16_t NativeHost::CloseFile(Handle handle) {
  Registers registers = OwnRegisters(0x3E00);
  registers.ebx = handle;
  const Registers result = CallDos(registers);
  return result.carry ? Low16(result.eax) : 0;
}

Outcome<std::uint16_t> NativeHost::ReadFile(Handle handle, std::span<std::uint8_t> into) {
  const Registers result = CallDos(ByteTransfer(0x3F00, handle, into.data(), into.size()));
  return Answer<std::uint16_t>(result, Low16(result.eax));
}

Outcome<std::uint16_t> NativeHost::WriteFile(Handle handle, std::span<const std::uint8_t> bytes) {
  // DOS 1 has no handles; what goes to the console still reaches it, so that a sysop
  // there reads why the program stopped.
  if (dos1_) {
    if (handle != kStandardOutput && handle != kStandardError) return {{}, kInvalidFunction};
    for (const std::uint8_t byte : bytes) {
      Registers registers = OwnRegisters(0x0200);
      registers.edx = byte;
      CallDos(registers);
    }
    return {static_cast<std::uint16_t>(bytes.size()), 0};
  }
  const Registers result = CallDos(ByteTransfer(0x4000, handle, bytes.data(), bytes.size()));
  return Answer<std::uint16_t>(result, Low16(result.eax));
}

Outcome<std::uint32_t> NativeHost::SeekFile(Handle handle, std::uint32_t position) {
  Registers registers = OwnRegisters(0x4200);
  registers.ebx = handle;
  registers.ecx = position >> 16;
  registers.edx = position & 0xFFFF;
  const Registers result = CallDos(registers);
  return Answer<std::uint32_t>(result,
                               (std::uint32_t{Low16(result.edx)} << 16) | Low16(result.eax));
}

Outcome<std::uint32_t> NativeHost::SeekFileEnd(Handle handle) {
  Registers registers = OwnRegisters(0x4202);
  registers.ebx = handle;
  const Registers result = CallDos(registers);
  return Answer<std::uint32_t>(result,
                               (std::uint32_t{Low16(result.edx)} << 16) | Low16(result.eax));
}

// DOS answers a drive it does not know with AX FFFFh and no carry.
Outcome<DiskSpace> NativeHost::GetDiskFreeSpace(std::uint8_t drive) {
  constexpr std::uint16_t kUnknownDrive = 0xFFFF;
  Registers registers = OwnRegisters(0x3600);
  registers.edx = drive;
  const Registers result = CallDos(registers);
  if (Low16(result.eax) == kUnknownDrive) return {{}, last_error_ = kInvalidDrive};
  const std::uint32_t cluster_bytes = std::uint32_t{Low16(result.eax)} * Low16(result.ecx);
  return {{cluster_bytes, Low16(result.ebx)}, 0};
}

Outcome<std::uint16_t> NativeHost::GetDeviceInformation(Handle handle) {
  Registers registers = OwnRegisters(0x4400);
  registers.ebx = handle;
  const Registers result = CallDos(registers);
  return Answer<std::uint16_t>(result, Low16(result.edx));
}

std::uint16_t NativeHost::GetExtendedError() {
  if (GetVersion().major < kFirstDosWithExtendedErrors) return last_error_;
  Registers registers = OwnRegisters(0x5900);
  registers.ebx = 0;
  return Low16(CallDos(registers).eax);
}

void NativeHost::CheckInputStatus() { CallDos(OwnRegisters(0x0B00)); }

std::size_t NativeHost::ParseFileName(std::span<const std::uint8_t> text, FileControlBlock& fcb) {
  // DOS reads until a terminator: the text goes to DOS with a CR behind it, and nothing
  // past the CR is read. What is parsed comes from the tail, so the tail's size bounds it.
  std::array<std::uint8_t, kLongestTail + 1> copy;
  const std::size_t length = std::min(text.size(), kLongestTail);
  std::copy_n(text.begin(), length, copy.begin());
  copy[length] = kCarriageReturn;
  std::array<std::uint8_t, kFcbBytes> parsed{};
  Registers registers = OwnRegisters(0x2901);
  registers.esi = NearOffset(copy.data());
  registers.edi = NearOffset(parsed.data());
  const Registers result = CallDos(registers);
  fcb = ParsedFcb(parsed);
  return std::min<std::size_t>(Low16(result.esi) - NearOffset(copy.data()), length);
}

std::uint16_t NativeHost::Execute(std::string_view path, const ExecParameterBlock& block) {
  const ZeroEndedPath program(path);
  if (!program.fits) return last_error_ = kFileNotFound;
  const std::array<std::uint8_t, kFcbBytes> first =
      UnopenedFcb(block.first_fcb ? *block.first_fcb : FileControlBlock{});
  const std::array<std::uint8_t, kFcbBytes> second =
      UnopenedFcb(block.second_fcb ? *block.second_fcb : FileControlBlock{});
  const std::uint16_t segment = ProgramSegment();
  const ExecBlockLayout layout{block.environment_segment,
                               NearOffset(block.command_tail.data()),
                               segment,
                               NearOffset(first.data()),
                               segment,
                               NearOffset(second.data()),
                               segment};
  Registers registers = OwnRegisters(0x4B00);
  registers.edx = NearOffset(program.chars.data());
  registers.ebx = NearOffset(&layout);
  LendStrategyBack();
  LendBreaksBack();
  const Registers result = CallDos(registers);
  RetakeBreaks();
  // First fit comes back with the program's next allocation, if it makes one: after the
  // interpreter most runs only give memory back and end, with the caller's strategy.
  return result.carry ? Low16(result.eax) : 0;
}

std::uint16_t NativeHost::GetChildReturnCode() { return Low16(CallDos(OwnRegisters(0x4D00)).eax); }

}  // namespace kvasdorn::dos::native
