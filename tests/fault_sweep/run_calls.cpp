// The run's log of calls, read.
#include "fault_sweep/run_calls.h"

#include <cstdio>

#include "dos/dos.h"

namespace kvasdorn::sweep {
namespace {

using sim::Service;

bool IsTransfer(const sim::Call& call) {
  return call.service == Service::SeekFile || call.service == Service::WriteFile;
}

}  // namespace

FailedCalls::FailedCalls(const FaultPlan& plan, const std::vector<sim::Call>& calls) {
  int writes = 0;
  for (const sim::Call& call : calls) {
    bool cut = false;
    if (call.service == Service::WriteFile) cut = plan.CutsShort(++writes, call.bytes.size());
    cut_.push_back(cut);
    failed_.push_back(cut || call.error != 0);
  }
}

std::string BytesAsked(const BoardRun& run, dos::Handle handle) {
  std::string bytes;
  for (const sim::Call& call : run.calls) {
    if (call.service == Service::WriteFile && call.handle == handle) bytes += call.bytes;
  }
  return bytes;
}

const sim::Call* LastTransferOn(const BoardRun& run, dos::Handle handle, std::size_t* index) {
  const sim::Call* last = nullptr;
  for (std::size_t at = 0; at < run.calls.size(); ++at) {
    if (IsTransfer(run.calls[at]) && run.calls[at].handle == handle) {
      last = &run.calls[at];
      *index = at;
    }
  }
  return last;
}

bool IsFileOpen(const sim::Call& call) {
  return call.service == Service::OpenFile || call.service == Service::CreateFile ||
         call.service == Service::CreateNewFile;
}

bool OpensForWriting(const sim::Call& call) {
  if (call.service == sim::Service::CreateFile || call.service == sim::Service::CreateNewFile) {
    return true;
  }
  const std::uint8_t mode = call.argument & dos::kAccessModeMask;
  return call.service == sim::Service::OpenFile &&
         (mode == dos::kWriteAccess || mode == dos::kReadWriteAccess);
}

std::string Shown(const std::optional<std::string>& bytes) {
  if (!bytes) return "<no file>";
  std::string text;
  for (unsigned char c : *bytes) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text.size() > 160 ? text.substr(0, 160) + "..." : text;
}

}  // namespace kvasdorn::sweep
