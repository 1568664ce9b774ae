// The wrapper's services: each is logged, may be refused or cut short by the schedule, and
// otherwise is the wrapped host's. Services that cannot fail on DOS are logged and passed
// on even when a fault falls on them, as the simulated PC does.
#include "fault_sweep/fault_injecting_dos.h"

#include <gtest/gtest.h>

namespace kvasdorn::sweep {
namespace {

using sim::Service;

// Thrown by Terminate to end a run in the test process; only FaultInjectingDos::Run
// catches it, so the program unwinds as on the simulated PC.
struct WrappedExit {
  std::uint8_t status;
};

std::string AsString(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

void FaultInjectingDos::WatchExecute(std::function<void()> before,
                                     std::function<void(std::uint16_t)> after) {
  before_execute_ = std::move(before);
  after_execute_ = std::move(after);
}

int FaultInjectingDos::Run(const std::function<void(ProcessState&)>& body) {
  ProcessState process(*this);
  try {
    body(process);
  } catch (const WrappedExit& exit) {
    return exit.status;
  }
  ADD_FAILURE() << "the program returned without ending the process";
  return -1;
}

std::uint16_t FaultInjectingDos::Enter(Service service, dos::Handle handle, std::string_view path,
                                       std::string_view bytes) {
  calls_.push_back({service, handle, std::string(path), std::string(bytes), 0, handle});
  return schedule_.ErrorFor(service);
}

std::uint16_t FaultInjectingDos::Refuse(std::uint16_t error) {
  injected_error_ = error;
  calls_.back().error = error;
  return error;
}

std::uint16_t FaultInjectingDos::Finish(std::uint16_t error) {
  if (error != 0) {
    injected_error_ = 0;
    calls_.back().error = error;
  }
  return error;
}

dos::Version FaultInjectingDos::GetVersion() {
  Enter(Service::GetVersion);
  return host_.GetVersion();
}

dos::FarPointer FaultInjectingDos::GetInterruptVector(std::uint8_t vector) {
  Enter(Service::GetInterruptVector, vector);
  return host_.GetInterruptVector(vector);
}

void FaultInjectingDos::SetInterruptVector(std::uint8_t vector, dos::FarPointer handler) {
  Enter(Service::SetInterruptVector, vector);
  host_.SetInterruptVector(vector, handler);
}

// Not a DOS call: neither logged nor faulted, as on the simulated PC.
dos::FarPointer FaultInjectingDos::TrapHandler(std::uint8_t vector) {
  return host_.TrapHandler(vector);
}

std::uint16_t FaultInjectingDos::ResizeProgramBlock() {
  if (const std::uint16_t error = Enter(Service::ResizeProgramBlock)) return Refuse(error);
  return Finish(host_.ResizeProgramBlock());
}

dos::Outcome<dos::MemoryBlock> FaultInjectingDos::AllocateMemory(std::uint16_t paragraphs) {
  if (const std::uint16_t error = Enter(Service::AllocateMemory, paragraphs)) {
    return {{}, Refuse(error)};
  }
  const auto block = host_.AllocateMemory(paragraphs);
  Finish(block.error);
  return block;
}

std::uint16_t FaultInjectingDos::FreeMemory(dos::MemoryBlock block) {
  if (const std::uint16_t error = Enter(Service::FreeMemory, block.segment)) return Refuse(error);
  return Finish(host_.FreeMemory(block));
}

dos::Outcome<std::uint16_t> FaultInjectingDos::AllocateEnvironmentCopy(std::uint16_t paragraphs) {
  if (const std::uint16_t error = Enter(Service::AllocateEnvironmentCopy, paragraphs)) {
    return {0, Refuse(error)};
  }
  const auto block = host_.AllocateEnvironmentCopy(paragraphs);
  Finish(block.error);
  return block;
}

// Memory, not a DOS call: neither logged nor faulted.
void FaultInjectingDos::WriteEnvironmentCopy(std::uint16_t segment, std::size_t offset,
                                             std::span<const std::uint8_t> bytes) {
  host_.WriteEnvironmentCopy(segment, offset, bytes);
}

std::span<const std::uint8_t> FaultInjectingDos::CommandTail() {
  Enter(Service::CommandTail);
  return host_.CommandTail();
}

std::size_t FaultInjectingDos::ReadEnvironment(std::size_t offset, std::span<std::uint8_t> into) {
  Enter(Service::ReadEnvironment);
  return host_.ReadEnvironment(offset, into);
}

std::size_t FaultInjectingDos::StackRoom() {
  Enter(Service::StackRoom);
  return host_.StackRoom();
}

void FaultInjectingDos::Terminate(std::uint8_t return_code) {
  Enter(Service::Terminate, return_code);
  throw WrappedExit{return_code};
}

std::uint8_t FaultInjectingDos::GetCurrentDrive() {
  Enter(Service::GetCurrentDrive);
  return host_.GetCurrentDrive();
}

template <typename HostCall>
dos::Outcome<dos::Handle> FaultInjectingDos::OpenThrough(Service service, std::uint16_t detail,
                                                         std::string_view path,
                                                         HostCall host_call) {
  if (const std::uint16_t error = Enter(service, detail, path)) return {0, Refuse(error)};
  const dos::Outcome<dos::Handle> opened = host_call();
  if (!opened.Failed()) calls_.back().handle = opened.value;
  Finish(opened.error);
  return opened;
}

dos::Outcome<dos::Handle> FaultInjectingDos::OpenFile(std::string_view path, std::uint8_t access) {
  return OpenThrough(Service::OpenFile, access, path, [&] { return host_.OpenFile(path, access); });
}

dos::Outcome<dos::Handle> FaultInjectingDos::CreateFile(std::string_view path,
                                                        std::uint16_t attributes) {
  return OpenThrough(Service::CreateFile, attributes, path,
                     [&] { return host_.CreateFile(path, attributes); });
}

dos::Outcome<dos::Handle> FaultInjectingDos::CreateNewFile(std::string_view path,
                                                           std::uint16_t attributes) {
  return OpenThrough(Service::CreateNewFile, attributes, path,
                     [&] { return host_.CreateNewFile(path, attributes); });
}

std::uint16_t FaultInjectingDos::CloseFile(dos::Handle handle) {
  if (const std::uint16_t error = Enter(Service::CloseFile, handle)) return Refuse(error);
  return Finish(host_.CloseFile(handle));
}

dos::Outcome<std::uint16_t> FaultInjectingDos::ReadFile(dos::Handle handle,
                                                        std::span<std::uint8_t> into) {
  if (const std::uint16_t error = Enter(Service::ReadFile, handle)) return {0, Refuse(error)};
  const auto read = host_.ReadFile(handle, into);
  Finish(read.error);
  return read;
}

dos::Outcome<std::uint16_t> FaultInjectingDos::WriteFile(dos::Handle handle,
                                                         std::span<const std::uint8_t> bytes) {
  if (const std::uint16_t error = Enter(Service::WriteFile, handle, {}, AsString(bytes))) {
    return {0, Refuse(error)};
  }
  const auto written = host_.WriteFile(handle, bytes.first(schedule_.Writable(bytes.size())));
  Finish(written.error);
  return written;
}

dos::Outcome<std::uint32_t> FaultInjectingDos::SeekFile(dos::Handle handle,
                                                        std::uint32_t position) {
  if (const std::uint16_t error = Enter(Service::SeekFile, handle)) return {0, Refuse(error)};
  const auto moved = host_.SeekFile(handle, position);
  Finish(moved.error);
  return moved;
}

dos::Outcome<std::uint32_t> FaultInjectingDos::SeekFileEnd(dos::Handle handle) {
  if (const std::uint16_t error = Enter(Service::SeekFileEnd, handle)) return {0, Refuse(error)};
  const auto moved = host_.SeekFileEnd(handle);
  Finish(moved.error);
  return moved;
}

dos::Outcome<dos::DiskSpace> FaultInjectingDos::GetDiskFreeSpace(std::uint8_t drive) {
  if (const std::uint16_t error = Enter(Service::GetDiskFreeSpace, drive)) {
    return {{}, Refuse(error)};
  }
  const auto space = host_.GetDiskFreeSpace(drive);
  Finish(space.error);
  return space;
}

dos::Outcome<std::uint16_t> FaultInjectingDos::GetDeviceInformation(dos::Handle handle) {
  if (const std::uint16_t error = Enter(Service::GetDeviceInformation, handle)) {
    return {0, Refuse(error)};
  }
  const auto word = host_.GetDeviceInformation(handle);
  Finish(word.error);
  return word;
}

// A refusal the host never saw is still the last failed call's error.
std::uint16_t FaultInjectingDos::GetExtendedError() {
  Enter(Service::GetExtendedError);
  return injected_error_ != 0 ? injected_error_ : host_.GetExtendedError();
}

void FaultInjectingDos::CheckInputStatus() {
  Enter(Service::CheckInputStatus);
  host_.CheckInputStatus();
}

bool FaultInjectingDos::BreakPending() {
  Enter(Service::BreakPending);
  return host_.BreakPending();
}

std::size_t FaultInjectingDos::ParseFileName(std::span<const std::uint8_t> text,
                                             dos::FileControlBlock& fcb) {
  Enter(Service::ParseFileName, 0, {}, AsString(text));
  return host_.ParseFileName(text, fcb);
}

std::uint16_t FaultInjectingDos::Execute(std::string_view path,
                                         const dos::ExecParameterBlock& block) {
  if (const std::uint16_t error = Enter(Service::Execute, 0, path, AsString(block.command_tail))) {
    return Refuse(error);
  }
  if (before_execute_) before_execute_();
  const std::uint16_t error = host_.Execute(path, block);
  if (after_execute_) after_execute_(error);
  return Finish(error);
}

std::uint16_t FaultInjectingDos::GetChildReturnCode() {
  Enter(Service::GetChildReturnCode);
  return host_.GetChildReturnCode();
}

dos::VideoMode FaultInjectingDos::GetVideoMode() {
  Enter(Service::GetVideoMode);
  return host_.GetVideoMode();
}

dos::CursorPosition FaultInjectingDos::GetCursor() {
  Enter(Service::GetCursor);
  return host_.GetCursor();
}

void FaultInjectingDos::SetCursor(dos::CursorPosition position) {
  Enter(Service::SetCursor);
  host_.SetCursor(position);
}

void FaultInjectingDos::WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                                        std::uint16_t count) {
  Enter(Service::WriteCharacters, count, {}, std::string(1, static_cast<char>(character)));
  host_.WriteCharacters(character, attribute, count);
}

void FaultInjectingDos::ScrollUp(std::uint8_t rows, std::uint8_t attribute) {
  Enter(Service::ScrollUp, rows);
  host_.ScrollUp(rows, attribute);
}

std::optional<dos::ScreenMemory> FaultInjectingDos::LocateScreenMemory() {
  Enter(Service::LocateScreenMemory);
  return host_.LocateScreenMemory();
}

// The screen's cells are memory, not calls, as on the simulated PC.
dos::ScreenCell FaultInjectingDos::ReadScreenCell(std::uint16_t index) {
  return host_.ReadScreenCell(index);
}

void FaultInjectingDos::WriteScreenCell(std::uint16_t index, dos::ScreenCell cell) {
  host_.WriteScreenCell(index, cell);
}

}  // namespace kvasdorn::sweep
