// The simulated PC: a DOS of a chosen version, with memory, handles, a disk, a text
// screen, an environment and EXEC, all in memory. It runs the whole program
// in-process and records every call so that a test can look at everything afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/child_return_code.h"
#include "dos/dos.h"
#include "process/process_state.h"
#include "sim/fault_schedule.h"
#include "sim/sim_disk.h"
#include "sim/sim_screen.h"

namespace kvasdorn::sim {

// What EXEC was given.
struct ExecRecord {
  std::string path;
  std::vector<std::uint8_t> command_tail;
  dos::FileControlBlock first_fcb;
  dos::FileControlBlock second_fcb;
  std::uint16_t environment_segment = 0;
  std::vector<std::string> environment;  // the entries the child got, in order
};

class SimulatedPc;
// A stand-in for a program that EXEC can start; returns the child's exit code.
using SimProgram = std::function<std::uint8_t(SimulatedPc& pc, const ExecRecord& exec)>;

inline constexpr std::uint16_t kConsoleDeviceWord = 0x80D3;   // CON: stdin, stdout, char
inline constexpr std::uint16_t kRedirectedFileWord = 0x0002;  // a disk file on C:

class SimulatedPc final : public dos::Dos {
 public:
  SimulatedPc();

  // --- Set-up ---
  void SetVersion(std::uint8_t major, std::uint8_t minor) { version_ = {major, minor}; }
  void SetMemoryLimit(std::size_t paragraphs) { memory_limit_ = paragraphs; }
  // The tail as typed after the program's name, without the CR DOS adds.
  void SetCommandTail(std::string_view tail);
  void SetEnvironment(const std::vector<std::string>& entries);
  // The block's bytes as they stand: a block that ends without its empty entry, or inside
  // an entry.
  void SetEnvironmentBlock(std::string_view bytes);
  void SetDeviceWord(dos::Handle handle, std::uint16_t word) { device_words_[handle] = word; }
  void SetStackRoom(std::size_t bytes) { stack_room_ = bytes; }
  void InstallProgram(const std::string& path, SimProgram program);
  void AddFault(const Fault& fault) { schedule_.AddFault(fault); }
  void AddShortWrite(const ShortWrite& cut) { schedule_.AddShortWrite(cut); }
  // A Ctrl-C or Ctrl-Break typed and not yet seen: waiting for the program's own look
  // before the COPY (DOS's stop at function 0Bh is not simulated).
  void PlantBreak() { break_planted_ = true; }

  SimDisk& Disk() { return disk_; }
  SimScreen& Screen() { return screen_; }

  // --- Running ---
  // Runs the program from start-up to its end and returns the exit status.
  int RunProgram();
  // Runs `body` on a fresh process state; it must end the process. Returns the status.
  int Run(const std::function<void(ProcessState&)>& body);

  // --- What happened ---
  std::string Output(dos::Handle handle) const;
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<Call> CallsOf(Service service) const;
  std::size_t CallCount() const { return calls_.size(); }
  const std::vector<ExecRecord>& Execs() const { return execs_; }
  dos::FarPointer Vector(std::uint8_t vector) const { return vectors_[vector]; }
  dos::FarPointer OriginalVector(std::uint8_t vector) const;
  std::size_t LiveMemoryBlocks() const { return memory_.size(); }
  bool FaultReached() const { return schedule_.Reached(); }
  // How far into the environment block the program has read.
  std::size_t EnvironmentRead() const { return environment_read_; }

  // --- dos::Dos ---
  dos::Version GetVersion() override;
  dos::FarPointer GetInterruptVector(std::uint8_t vector) override;
  void SetInterruptVector(std::uint8_t vector, dos::FarPointer handler) override;
  dos::FarPointer TrapHandler(std::uint8_t vector) override;
  std::uint16_t ResizeProgramBlock() override;
  dos::Outcome<dos::MemoryBlock> AllocateMemory(std::uint16_t paragraphs) override;
  std::uint16_t FreeMemory(dos::MemoryBlock block) override;
  dos::Outcome<std::uint16_t> AllocateEnvironmentCopy(std::uint16_t paragraphs) override;
  void WriteEnvironmentCopy(std::uint16_t segment, std::size_t offset,
                            std::span<const std::uint8_t> bytes) override;
  std::span<const std::uint8_t> CommandTail() override;
  std::size_t ReadEnvironment(std::size_t offset, std::span<std::uint8_t> into) override;
  std::size_t StackRoom() override;
  [[noreturn]] void Terminate(std::uint8_t return_code) override;
  std::uint8_t GetCurrentDrive() override;
  dos::Outcome<dos::Handle> OpenFile(std::string_view path, std::uint8_t access) override;
  dos::Outcome<dos::Handle> CreateFile(std::string_view path, std::uint16_t attributes) override;
  dos::Outcome<dos::Handle> CreateNewFile(std::string_view path, std::uint16_t attributes) override;
  std::uint16_t CloseFile(dos::Handle handle) override;
  dos::Outcome<std::uint16_t> ReadFile(dos::Handle handle, std::span<std::uint8_t> into) override;
  dos::Outcome<std::uint16_t> WriteFile(dos::Handle handle,
                                        std::span<const std::uint8_t> bytes) override;
  dos::Outcome<std::uint32_t> SeekFile(dos::Handle handle, std::uint32_t position) override;
  dos::Outcome<std::uint32_t> SeekFileEnd(dos::Handle handle) override;
  dos::Outcome<std::uint16_t> GetDeviceInformation(dos::Handle handle) override;
  std::uint16_t GetExtendedError() override;
  dos::Outcome<dos::DiskSpace> GetDiskFreeSpace(std::uint8_t drive) override;
  void CheckInputStatus() override;
  bool BreakPending() override;
  std::size_t ParseFileName(std::span<const std::uint8_t> text,
                            dos::FileControlBlock& fcb) override;
  std::uint16_t Execute(std::string_view path, const dos::ExecParameterBlock& block) override;
  std::uint16_t GetChildReturnCode() override;
  dos::VideoMode GetVideoMode() override;
  dos::CursorPosition GetCursor() override;
  void SetCursor(dos::CursorPosition position) override;
  void WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                       std::uint16_t count) override;
  void ScrollUp(std::uint8_t rows, std::uint8_t attribute) override;
  std::optional<dos::ScreenMemory> LocateScreenMemory() override;
  dos::ScreenCell ReadScreenCell(std::uint16_t index) override;
  void WriteScreenCell(std::uint16_t index, dos::ScreenCell cell) override;

 private:
  // Logs the call and returns the error a fault gives it, or 0.
  std::uint16_t Enter(Service service, dos::Handle handle = 0, std::string_view path = {},
                      std::string_view bytes = {});
  std::uint16_t Refuse(std::uint16_t error);  // records the extended error, returns it
  void Finish(std::uint16_t error) { calls_.back().error = error; }
  bool Is2x() const { return version_.major < 3; }
  dos::Outcome<dos::MemoryBlock> TakeBlock(std::uint16_t paragraphs);
  std::vector<std::string> ChildEnvironment(std::uint16_t segment) const;

  dos::Version version_{5, 0};
  std::size_t memory_limit_ = 0xA000 - 0x1000;
  std::size_t memory_used_ = 0;
  std::uint16_t next_segment_ = 0x2000;
  std::map<std::uint16_t, std::vector<std::uint8_t>> memory_;
  std::vector<std::uint8_t> command_tail_;
  std::vector<std::uint8_t> environment_;
  std::map<dos::Handle, std::uint16_t> device_words_;
  std::map<dos::Handle, std::string> outputs_;
  std::size_t stack_room_ = 0x4000;
  std::map<std::string, SimProgram> programs_;
  std::vector<dos::FarPointer> vectors_;
  FaultSchedule schedule_;
  std::vector<Call> calls_;
  std::vector<ExecRecord> execs_;
  dos::ChildReturnCode child_return_code_;
  std::uint16_t extended_error_ = 0;
  bool break_planted_ = false;
  std::size_t environment_read_ = 0;
  SimDisk disk_;
  SimScreen screen_;
};

}  // namespace kvasdorn::sim
