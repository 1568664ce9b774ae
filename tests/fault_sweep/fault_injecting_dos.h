// A fault-injecting wrapper around any DOS: every call goes on to the wrapped host and is
// logged as the simulated PC logs its calls, and the faults and short writes of the
// simulated PC can be laid on it, so that the fault sweep runs over a real host too.
#pragma once

#include <functional>
#include <vector>

#include "dos/dos.h"
#include "process/process_state.h"
#include "sim/fault_schedule.h"

namespace kvasdorn::sweep {

class FaultInjectingDos final : public dos::Dos {
 public:
  explicit FaultInjectingDos(dos::Dos& host) : host_(host) {}

  void AddFault(const sim::Fault& fault) { schedule_.AddFault(fault); }
  void AddShortWrite(const sim::ShortWrite& cut) { schedule_.AddShortWrite(cut); }
  // Called on each EXEC the wrapper lets through: before it, and after it with its result.
  void WatchExecute(std::function<void()> before, std::function<void(std::uint16_t)> after);

  // Runs `body` on a fresh process state; it must end the process. Returns the status that
  // Terminate was given; the wrapped host's own Terminate is never called.
  int Run(const std::function<void(ProcessState&)>& body);

  const std::vector<sim::Call>& Calls() const { return calls_; }
  bool FaultReached() const { return schedule_.Reached(); }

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
  std::uint16_t Enter(sim::Service service, dos::Handle handle = 0, std::string_view path = {},
                      std::string_view bytes = {});
  // An open or create: logged with its access or attributes and its name, refused when a
  // fault says so, else handed to the host; the handle it gives is noted in the log.
  template <typename HostCall>
  dos::Outcome<dos::Handle> OpenThrough(sim::Service service, std::uint16_t detail,
                                        std::string_view path, HostCall host_call);
  // The injected refusal: DOS keeps it as the extended error until the next failed call.
  std::uint16_t Refuse(std::uint16_t error);
  // What the host answered, logged; a host's own failure ends any injected extended error.
  std::uint16_t Finish(std::uint16_t error);

  dos::Dos& host_;
  sim::FaultSchedule schedule_;
  std::uint16_t injected_error_ = 0;
  std::vector<sim::Call> calls_;
  std::function<void()> before_execute_;
  std::function<void(std::uint16_t)> after_execute_;
};

}  // namespace kvasdorn::sweep
