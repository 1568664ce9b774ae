// The orderly stop, the fatal stop and the bytes of the fatal report.
#include "process/termination.h"

#include <cstdint>
#include <cstdlib>
#include <span>

#include "dos/fatal_end.h"
#include "process/console.h"
#include "process/process_state.h"
#include "process/trap_handlers.h"

namespace kvasdorn {
namespace {

constexpr char kSubjectMark = '#';

}  // namespace

// The subject's name is asked only of a message that shows it.
FatalReport BuildFatalReport(std::string_view message, const RegisteredFile* subject,
                             RequestLocation where) {
  const bool shows_subject = message.find(kSubjectMark) != std::string_view::npos;
  const std::optional<ShortNameText> name =
      subject == nullptr || !shows_subject ? std::nullopt : subject->ShortName();
  return dos::BuildFatalReport(message, name ? name->View() : kUnopenedFile, where.offset);
}

// One byte per call, and whatever a write reports is ignored: the report must go on
// even when standard error is gone, and what DOS refuses of it is simply missing.
void WriteToStandardError(ProcessState& process, std::string_view text) {
  for (char c : text) {
    const std::uint8_t byte = static_cast<std::uint8_t>(c);
    static_cast<void>(
        process.dos.WriteFile(dos::kStandardError, std::span<const std::uint8_t>(&byte, 1)));
  }
}

namespace {

void CloseOpenFiles(ProcessState& process, RequestLocation where) {
  for (RegisteredFile* file = process.file_registry.Front(); file != nullptr;
       file = file->next_registered) {
    if (file->IsOpen()) file->Close(process, CloseKind::FinalClose, where);
  }
}

// A host's Terminate never comes back; the abort only tells the compiler so, since the
// promise does not carry through a virtual call.
[[noreturn]] void EndProcess(ProcessState& process, std::uint16_t return_code) {
  process.dos.Terminate(static_cast<std::uint8_t>(return_code & 0xFF));
  std::abort();
}

}  // namespace

void StopProgram(ProcessState& process, RequestLocation where) {
  GiveBackConsoleMemory(process);
  CloseOpenFiles(process, where);
  PutBackTraps(process);
  EndProcess(process, process.return_code);
}

void AbortProgram(ProcessState& process, std::string_view message, const RegisteredFile* subject,
                  RequestLocation where) {
  if (process.fatal_mark) {
    PutBackTraps(process);
    EndProcess(process, dos::kFatalReturnCode);
  }
  process.fatal_mark = true;
  process.return_code = dos::kFatalReturnCode;
  WriteToStandardError(process, BuildFatalReport(message, subject, where).View());
  StopProgram(process, where);
}

}  // namespace kvasdorn
