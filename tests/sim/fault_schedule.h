// The calls a DOS makes, as a log records them, and the faults a test lays on them: which
// call is refused with which error, which write is cut short. The simulated PC and the
// fault-injecting wrapper around a real host share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace kvasdorn::sim {

enum class Service {
  GetVersion,
  GetInterruptVector,
  SetInterruptVector,
  ResizeProgramBlock,
  AllocateMemory,
  FreeMemory,
  AllocateEnvironmentCopy,
  CommandTail,
  ReadEnvironment,
  StackRoom,
  Terminate,
  GetCurrentDrive,
  OpenFile,
  CreateFile,
  CreateNewFile,
  CloseFile,
  ReadFile,
  WriteFile,
  SeekFile,
  SeekFileEnd,
  GetDeviceInformation,
  GetExtendedError,
  GetDiskFreeSpace,
  CheckInputStatus,
  BreakPending,
  ParseFileName,
  Execute,
  GetChildReturnCode,
  GetVideoMode,
  GetCursor,
  SetCursor,
  WriteCharacters,
  ScrollUp,
  LocateScreenMemory,
};
std::string_view ServiceName(Service service);

// One call the program made. `handle`, `path` and `bytes` are filled where the service
// takes them; `error` is what the call reported (0 for success). `argument` keeps the
// access byte of an open and the attributes of a create, whose `handle` is the result.
struct Call {
  Service service;
  dos::Handle handle = 0;
  std::string path;
  std::string bytes;
  std::uint16_t error = 0;
  std::uint16_t argument = 0;
};

// A refused call: the nth call (counted from 1) of `service`, or of any service when
// `service` is empty, fails with `error`; `persistent` fails every later one as well.
struct Fault {
  std::optional<Service> service;
  int nth = 1;
  std::uint16_t error = dos::kGeneralFailure;
  bool persistent = false;
};

// A write cut short: the nth WriteFile call (counted from 1, whatever its handle) is not
// refused but writes only `written` of the bytes asked, as on a disk that has just
// filled up; `persistent` cuts every later one as well.
struct ShortWrite {
  int nth = 1;
  std::uint16_t written = 0;
  bool persistent = false;
};

class FaultSchedule {
 public:
  void AddFault(const Fault& fault) { faults_.push_back(fault); }
  void AddShortWrite(const ShortWrite& cut) { short_writes_.push_back(cut); }
  // Counts a call of `service` and returns the error a fault gives it, or 0.
  std::uint16_t ErrorFor(Service service);
  // How many of `asked` bytes the WriteFile call counted last may write.
  std::size_t Writable(std::size_t asked);
  bool Reached() const { return reached_; }

 private:
  std::vector<Fault> faults_;
  std::vector<ShortWrite> short_writes_;
  std::map<Service, int> calls_of_;
  int calls_ = 0;
  bool reached_ = false;
};

}  // namespace kvasdorn::sim
