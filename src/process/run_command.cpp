// Running one command line through the interpreter and waiting for it: the tail, the
// COMSPEC search as DOS programs have always made it, and EXEC.
#include "process/run_command.h"

#include <algorithm>

#include "dos/dos_text.h"
#include "process/process_state.h"
#include "process/termination.h"
#include "process/trap_handlers.h"

namespace kvasdorn {
namespace {

constexpr std::size_t kWorkArea = 246;
constexpr std::size_t kStackReserve = 576;
// Host paths are longer than DOS's 77 characters; past this the start is refused.
constexpr std::size_t kLongestInterpreterPath = 255;
constexpr std::string_view kRunOnce = "/C ";
constexpr std::string_view kInterpreterEntry = "COMSPEC=";

void CheckStackRoom(ProcessState& process, RequestLocation where) {
  if (process.dos.StackRoom() < kWorkArea + kStackReserve) {
    AbortProgram(process, "Stack exhausted", nullptr, where);
  }
}

// A fault of the interpreter, or of what it runs, is theirs and goes to the system's
// handlers; once it has returned, a fault is the program's again.
std::uint16_t ExecuteWithSystemTraps(ProcessState& process, std::string_view path,
                                     const dos::ExecParameterBlock& block) {
  const bool ours = process.saved_traps.installed;
  if (ours) PutBackTraps(process);
  const std::uint16_t error = process.dos.Execute(path, block);
  if (ours) InstallTraps(process);
  return error;
}

std::uint16_t StartInterpreter(ProcessState& process, std::optional<std::string_view> text) {
  if (text && text->size() > kLongestCommandText) return dos::kBadFormat;
  const CommandTail tail = BuildCommandTail(text);
  const std::span<const std::uint8_t> words = tail.Bytes().subspan(text ? kCommandTextOffset : 1);
  dos::FileControlBlock first_fcb;
  dos::FileControlBlock second_fcb;
  const std::size_t parsed = process.dos.ParseFileName(words, first_fcb);
  process.dos.ParseFileName(words.subspan(parsed), second_fcb);
  const dos::ExecParameterBlock block{0, tail.Bytes(), &first_fcb, &second_fcb};

  const std::string_view path =
      FindInterpreterPath(process.dos.EnvironmentBlock()).value_or(std::string_view());
  if (path.size() > kLongestInterpreterPath) return dos::kFileNotFound;
  const std::uint16_t error = ExecuteWithSystemTraps(process, path, block);
  if (error != 0) return error & 0xFF;
  process.dos.GetChildReturnCode();  // fetched so DOS lets go of it; the result is not ours
  return 0;
}

}  // namespace

CommandTail BuildCommandTail(std::optional<std::string_view> text) {
  CommandTail tail;
  if (!text) {
    tail.bytes[0] = 0x00;
    tail.bytes[1] = dos::kCarriageReturn;
    tail.size = 2;
    return tail;
  }
  const std::size_t length = std::min(text->size(), kLongestCommandText);
  tail.bytes[0] = static_cast<std::uint8_t>(kRunOnce.size() + length);
  std::copy(kRunOnce.begin(), kRunOnce.end(), tail.bytes.begin() + 1);
  std::copy_n(text->begin(), length, tail.bytes.begin() + kCommandTextOffset);
  tail.bytes[kCommandTextOffset + length] = dos::kCarriageReturn;
  tail.size = kCommandTextOffset + length + 1;
  return tail;
}

std::optional<std::string_view> FindInterpreterPath(std::span<const std::uint8_t> environment) {
  const std::string_view block(reinterpret_cast<const char*>(environment.data()),
                               environment.size());
  std::size_t at = 0;
  while (at < block.size() && block[at] != '\0') {
    const std::size_t end = std::min(block.find('\0', at), block.size());
    const std::string_view entry = block.substr(at, end - at);
    if (entry.starts_with(kInterpreterEntry)) return entry.substr(kInterpreterEntry.size());
    at = end + 1;
  }
  return std::nullopt;
}

std::uint16_t RunCommand(ProcessState& process, std::optional<std::string_view> text,
                         RequestLocation where) {
  CheckStackRoom(process, where);
  return StartInterpreter(process, text);
}

}  // namespace kvasdorn
