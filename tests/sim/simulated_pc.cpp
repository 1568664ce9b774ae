// The simulated PC's DOS services: each call is logged, may be refused by a fault, and
// acts on the in-memory machine.
#include "sim/simulated_pc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/program.h"
#include "dos/parse_file_name.h"

namespace kvasdorn::sim {
namespace {

// Thrown by Terminate to end a simulated run; only SimulatedPc::Run catches it.
struct SimulatedExit {
  std::uint8_t status;
};

using dos::kInvalidHandle;
constexpr std::uint16_t kInvalidBlock = 9;
constexpr std::size_t kUnlimitedRoom = 0xFFFFFFFF;

dos::FarPointer OriginalHandler(std::uint8_t vector) {
  return {0xF000, static_cast<std::uint16_t>(0x1000 + vector * 4)};
}

std::string AsString(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

std::string_view ServiceName(Service service) {
  static constexpr std::string_view kNames[] = {"GetVersion",
                                                "GetInterruptVector",
                                                "SetInterruptVector",
                                                "ResizeProgramBlock",
                                                "AllocateMemory",
                                                "FreeMemory",
                                                "AllocateEnvironmentCopy",
                                                "CommandTail",
                                                "ReadEnvironment",
                                                "StackRoom",
                                                "Terminate",
                                                "GetCurrentDrive",
                                                "OpenFile",
                                                "CreateFile",
                                                "CreateNewFile",
                                                "CloseFile",
                                                "ReadFile",
                                                "WriteFile",
                                                "SeekFile",
                                                "SeekFileEnd",
                                                "GetDeviceInformation",
                                                "GetExtendedError",
                                                "GetDiskFreeSpace",
                                                "CheckInputStatus",
                                                "BreakPending",
                                                "ParseFileName",
                                                "Execute",
                                                "GetChildReturnCode",
                                                "GetVideoMode",
                                                "GetCursor",
                                                "SetCursor",
                                                "WriteCharacters",
                                                "ScrollUp",
                                                "LocateScreenMemory"};
  return kNames[static_cast<int>(service)];
}

SimulatedPc::SimulatedPc() {
  for (int vector = 0; vector < 256; ++vector) {
    vectors_.push_back(OriginalHandler(static_cast<std::uint8_t>(vector)));
  }
  device_words_[0] = kConsoleDeviceWord;
  device_words_[1] = kRedirectedFileWord;
  device_words_[2] = kConsoleDeviceWord;
  SetCommandTail("");
  SetEnvironment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"});
}

void SimulatedPc::SetCommandTail(std::string_view tail) {
  command_tail_.assign(tail.begin(), tail.end());
  command_tail_.push_back('\r');
}

void SimulatedPc::SetEnvironment(const std::vector<std::string>& entries) {
  environment_.clear();
  for (const std::string& entry : entries) {
    environment_.insert(environment_.end(), entry.begin(), entry.end());
    environment_.push_back(0);
  }
  environment_.push_back(0);
}

void SimulatedPc::SetEnvironmentBlock(std::string_view bytes) {
  environment_.assign(bytes.begin(), bytes.end());
}

void SimulatedPc::InstallProgram(const std::string& path, SimProgram program) {
  programs_[path] = std::move(program);
}

int SimulatedPc::RunProgram() {
  return Run([](ProcessState& process) { kvasdorn::RunProgram(process); });
}

int SimulatedPc::Run(const std::function<void(ProcessState&)>& body) {
  ProcessState process(*this);
  try {
    body(process);
  } catch (const SimulatedExit& exit) {
    return exit.status;
  }
  ADD_FAILURE() << "the simulated program returned without ending the process";
  return -1;
}

std::string SimulatedPc::Output(dos::Handle handle) const {
  const auto found = outputs_.find(handle);
  return found == outputs_.end() ? std::string() : found->second;
}

std::vector<Call> SimulatedPc::CallsOf(Service service) const {
  std::vector<Call> result;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result),
               [service](const Call& call) { return call.service == service; });
  return result;
}

dos::FarPointer SimulatedPc::OriginalVector(std::uint8_t vector) const {
  return OriginalHandler(vector);
}

std::uint16_t SimulatedPc::Enter(Service service, dos::Handle handle, std::string_view path,
                                 std::string_view bytes) {
  calls_.push_back({service, handle, std::string(path), std::string(bytes), 0, handle});
  return schedule_.ErrorFor(service);
}

std::uint16_t SimulatedPc::Refuse(std::uint16_t error) {
  extended_error_ = error;
  Finish(error);
  return error;
}

dos::Version SimulatedPc::GetVersion() {
  Enter(Service::GetVersion);
  if (version_.major == 0) return {0, 0};  // DOS 1 has no such function and leaves AL 0
  return version_;
}

dos::FarPointer SimulatedPc::GetInterruptVector(std::uint8_t vector) {
  Enter(Service::GetInterruptVector, vector);
  return vectors_[vector];
}

void SimulatedPc::SetInterruptVector(std::uint8_t vector, dos::FarPointer handler) {
  Enter(Service::SetInterruptVector, vector);
  vectors_[vector] = handler;
}

// A made-up address in the program's segment: nothing on the simulated PC enters it.
dos::FarPointer SimulatedPc::TrapHandler(std::uint8_t vector) {
  return {0x0000, static_cast<std::uint16_t>(0x0100 + vector)};
}

std::uint16_t SimulatedPc::ResizeProgramBlock() {
  if (const std::uint16_t error = Enter(Service::ResizeProgramBlock)) return Refuse(error);
  return 0;
}

dos::Outcome<dos::MemoryBlock> SimulatedPc::AllocateMemory(std::uint16_t paragraphs) {
  if (const std::uint16_t error = Enter(Service::AllocateMemory, paragraphs)) {
    return {{}, Refuse(error)};
  }
  return TakeBlock(paragraphs);
}

dos::Outcome<std::uint16_t> SimulatedPc::AllocateEnvironmentCopy(std::uint16_t paragraphs) {
  if (const std::uint16_t error = Enter(Service::AllocateEnvironmentCopy, paragraphs)) {
    return {0, Refuse(error)};
  }
  const dos::Outcome<dos::MemoryBlock> block = TakeBlock(paragraphs);
  return {block.value.segment, block.error};
}

void SimulatedPc::WriteEnvironmentCopy(std::uint16_t segment, std::size_t offset,
                                       std::span<const std::uint8_t> bytes) {
  const auto found = memory_.find(segment);
  if (found == memory_.end() || offset > found->second.size() ||
      bytes.size() > found->second.size() - offset) {
    ADD_FAILURE() << "environment copy written outside its block, at " << offset;
    return;
  }
  std::copy(bytes.begin(), bytes.end(),
            found->second.begin() + static_cast<std::ptrdiff_t>(offset));
}

dos::Outcome<dos::MemoryBlock> SimulatedPc::TakeBlock(std::uint16_t paragraphs) {
  if (memory_used_ + paragraphs > memory_limit_) return {{}, Refuse(dos::kInsufficientMemory)};
  memory_used_ += paragraphs;
  const std::uint16_t segment = next_segment_;
  next_segment_ = static_cast<std::uint16_t>(next_segment_ + paragraphs + 1);
  // Fresh DOS memory holds whatever was there before: never zeros by courtesy.
  std::vector<std::uint8_t>& bytes = memory_[segment];
  bytes.assign(static_cast<std::size_t>(paragraphs) * 16, 0xCC);
  return {{segment, bytes}, 0};
}

std::uint16_t SimulatedPc::FreeMemory(dos::MemoryBlock block) {
  if (const std::uint16_t error = Enter(Service::FreeMemory, block.segment)) return Refuse(error);
  const auto found = memory_.find(block.segment);
  if (found == memory_.end()) return Refuse(kInvalidBlock);
  memory_used_ -= found->second.size() / 16;
  memory_.erase(found);
  return 0;
}

std::span<const std::uint8_t> SimulatedPc::CommandTail() {
  Enter(Service::CommandTail);
  return command_tail_;
}

std::size_t SimulatedPc::ReadEnvironment(std::size_t offset, std::span<std::uint8_t> into) {
  Enter(Service::ReadEnvironment, 0, {}, std::to_string(offset));
  if (offset >= environment_.size()) return 0;
  const std::size_t count = std::min(into.size(), environment_.size() - offset);
  std::copy_n(environment_.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
  environment_read_ = std::max(environment_read_, offset + count);
  return count;
}

std::size_t SimulatedPc::StackRoom() {
  Enter(Service::StackRoom);
  return stack_room_;
}

void SimulatedPc::Terminate(std::uint8_t return_code) {
  Enter(Service::Terminate, return_code);
  throw SimulatedExit{return_code};
}

std::uint8_t SimulatedPc::GetCurrentDrive() {
  Enter(Service::GetCurrentDrive);
  return disk_.CurrentDrive();
}

dos::Outcome<dos::Handle> SimulatedPc::OpenFile(std::string_view path, std::uint8_t access) {
  if (const std::uint16_t error = Enter(Service::OpenFile, access, path)) {
    return {0, Refuse(error)};
  }
  // DOS 2.x has no file sharing: it looks at the access mode only.
  const auto opened =
      disk_.Open(path, Is2x() ? static_cast<std::uint8_t>(access & kAccessModeMask) : access);
  if (opened.Failed()) return {0, Refuse(opened.error)};
  calls_.back().handle = opened.value;
  return opened;
}

dos::Outcome<dos::Handle> SimulatedPc::CreateFile(std::string_view path, std::uint16_t attributes) {
  if (const std::uint16_t error = Enter(Service::CreateFile, attributes, path)) {
    return {0, Refuse(error)};
  }
  const auto created = disk_.Create(path, false);
  if (created.Failed()) return {0, Refuse(created.error)};
  calls_.back().handle = created.value;
  return created;
}

dos::Outcome<dos::Handle> SimulatedPc::CreateNewFile(std::string_view path,
                                                     std::uint16_t attributes) {
  if (const std::uint16_t error = Enter(Service::CreateNewFile, attributes, path)) {
    return {0, Refuse(error)};
  }
  if (Is2x()) return {0, Refuse(1)};  // no such function before DOS 3.0
  const auto created = disk_.Create(path, true);
  if (created.Failed()) return {0, Refuse(created.error)};
  calls_.back().handle = created.value;
  return created;
}

std::uint16_t SimulatedPc::CloseFile(dos::Handle handle) {
  if (const std::uint16_t error = Enter(Service::CloseFile, handle)) return Refuse(error);
  if (const std::uint16_t error = disk_.Close(handle)) return Refuse(error);
  return 0;
}

dos::Outcome<std::uint16_t> SimulatedPc::ReadFile(dos::Handle handle,
                                                  std::span<std::uint8_t> into) {
  if (const std::uint16_t error = Enter(Service::ReadFile, handle)) return {0, Refuse(error)};
  const auto read = disk_.Read(handle, into);
  if (read.Failed()) return {0, Refuse(read.error)};
  return read;
}

dos::Outcome<std::uint16_t> SimulatedPc::WriteFile(dos::Handle handle,
                                                   std::span<const std::uint8_t> bytes) {
  if (const std::uint16_t error = Enter(Service::WriteFile, handle, {}, AsString(bytes))) {
    return {0, Refuse(error)};
  }
  bytes = bytes.first(schedule_.Writable(bytes.size()));
  if (handle == dos::kStandardOutput || handle == dos::kStandardError) {
    outputs_[handle] += AsString(bytes);
    return {static_cast<std::uint16_t>(bytes.size()), 0};
  }
  const auto written = disk_.Write(handle, bytes);
  if (written.Failed()) return {0, Refuse(written.error)};
  return written;
}

dos::Outcome<std::uint32_t> SimulatedPc::SeekFile(dos::Handle handle, std::uint32_t position) {
  if (const std::uint16_t error = Enter(Service::SeekFile, handle)) return {0, Refuse(error)};
  const auto moved = disk_.Seek(handle, position);
  if (moved.Failed()) return {0, Refuse(moved.error)};
  return moved;
}

dos::Outcome<std::uint32_t> SimulatedPc::SeekFileEnd(dos::Handle handle) {
  if (const std::uint16_t error = Enter(Service::SeekFileEnd, handle)) return {0, Refuse(error)};
  const auto moved = disk_.SeekToEnd(handle);
  if (moved.Failed()) return {0, Refuse(moved.error)};
  return moved;
}

dos::Outcome<std::uint16_t> SimulatedPc::GetDeviceInformation(dos::Handle handle) {
  if (const std::uint16_t error = Enter(Service::GetDeviceInformation, handle)) {
    return {0, Refuse(error)};
  }
  const auto word = device_words_.find(handle);
  if (word != device_words_.end()) return {word->second, 0};
  if (disk_.IsOpen(handle)) return {disk_.CurrentDrive(), 0};
  return {0, Refuse(kInvalidHandle)};
}

std::uint16_t SimulatedPc::GetExtendedError() {
  Enter(Service::GetExtendedError);
  return extended_error_;
}

dos::Outcome<dos::DiskSpace> SimulatedPc::GetDiskFreeSpace(std::uint8_t drive) {
  if (const std::uint16_t error = Enter(Service::GetDiskFreeSpace, drive)) {
    return {{}, Refuse(error)};
  }
  const char letter = static_cast<char>('A' + drive - 1);
  if (drive == 0 || !disk_.HasDrive(letter)) return {{}, Refuse(dos::kInvalidDrive)};
  // The disk counts its room in bytes: its cluster is one byte.
  const std::optional<std::size_t> left = disk_.BytesLeft(letter);
  const std::size_t clusters = std::min<std::size_t>(left.value_or(kUnlimitedRoom), kUnlimitedRoom);
  return {{1, static_cast<std::uint32_t>(clusters)}, 0};
}

void SimulatedPc::CheckInputStatus() { Enter(Service::CheckInputStatus); }

bool SimulatedPc::BreakPending() {
  Enter(Service::BreakPending);
  const bool pending = break_planted_;
  break_planted_ = false;  // DOS takes it from the keyboard
  return pending;
}

std::size_t SimulatedPc::ParseFileName(std::span<const std::uint8_t> text,
                                       dos::FileControlBlock& fcb) {
  Enter(Service::ParseFileName, 0, {}, AsString(text));
  return dos::ParseFileNameIntoFcb(text, fcb);
}

// What EXEC copies for the child: the block the parameter block names, or ours. DOS
// copies up to the empty entry; a block without one is the program's fault.
std::vector<std::string> SimulatedPc::ChildEnvironment(std::uint16_t segment) const {
  std::vector<std::uint8_t> bytes = environment_;
  if (segment != 0) {
    const auto found = memory_.find(segment);
    if (found == memory_.end()) {
      ADD_FAILURE() << "EXEC given an environment at " << segment << ", which is no block";
      return {};
    }
    bytes = found->second;
  }
  std::vector<std::string> entries;
  for (auto at = bytes.begin(); at != bytes.end();) {
    const auto end = std::find(at, bytes.end(), 0);
    if (end == at) return entries;
    entries.emplace_back(at, end);
    if (end == bytes.end()) break;
    at = end + 1;
  }
  if (segment != 0) ADD_FAILURE() << "the environment copy has no end";
  return entries;
}

std::uint16_t SimulatedPc::Execute(std::string_view path, const dos::ExecParameterBlock& block) {
  const std::uint16_t fault = Enter(Service::Execute, 0, path, AsString(block.command_tail));
  ExecRecord exec{std::string(path),
                  {block.command_tail.begin(), block.command_tail.end()},
                  block.first_fcb ? *block.first_fcb : dos::FileControlBlock{},
                  block.second_fcb ? *block.second_fcb : dos::FileControlBlock{},
                  block.environment_segment,
                  ChildEnvironment(block.environment_segment)};
  execs_.push_back(exec);
  if (fault) return Refuse(fault);
  const auto program = programs_.find(std::string(path));
  if (program == programs_.end()) return Refuse(dos::kFileNotFound);
  child_return_code_.Keep(program->second(*this, exec));
  return 0;
}

std::uint16_t SimulatedPc::GetChildReturnCode() {
  Enter(Service::GetChildReturnCode);
  return child_return_code_.Take();
}

dos::VideoMode SimulatedPc::GetVideoMode() {
  Enter(Service::GetVideoMode);
  return {screen_.Mode(), screen_.Columns(), screen_.Terminal(), screen_.Rows()};
}

dos::CursorPosition SimulatedPc::GetCursor() {
  Enter(Service::GetCursor);
  return screen_.Cursor();
}

void SimulatedPc::SetCursor(dos::CursorPosition position) {
  Enter(Service::SetCursor, 0, {},
        std::to_string(position.row) + "," + std::to_string(position.column));
  screen_.SetCursor(position);
}

void SimulatedPc::WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                                  std::uint16_t count) {
  Enter(Service::WriteCharacters, count, {}, std::string(1, static_cast<char>(character)));
  screen_.WriteCharacters(character, attribute, count);
}

void SimulatedPc::ScrollUp(std::uint8_t rows, std::uint8_t attribute) {
  Enter(Service::ScrollUp, rows);
  screen_.ScrollUp(rows, attribute);
}

std::optional<dos::ScreenMemory> SimulatedPc::LocateScreenMemory() {
  Enter(Service::LocateScreenMemory);
  if (!screen_.Compatible()) return std::nullopt;
  return dos::ScreenMemory{screen_.ConsoleAttribute()};
}

// Screen memory is memory, not a DOS service: these are not calls the log records.
dos::ScreenCell SimulatedPc::ReadScreenCell(std::uint16_t index) {
  return screen_.Cells().at(index);
}

void SimulatedPc::WriteScreenCell(std::uint16_t index, dos::ScreenCell cell) {
  screen_.Cells().at(index) = cell;
}

}  // namespace kvasdorn::sim
