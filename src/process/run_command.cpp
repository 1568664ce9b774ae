// Running one command line through the interpreter and waiting for it: the tail, the
// COMSPEC search as DOS programs have always made it, and EXEC.
#include "process/run_command.h"

#include <algorithm>
#include <array>

#include "dos/dos_text.h"
#include "dos/fatal_end.h"
#include "process/environment_entries.h"
#include "process/interpreter_environment.h"
#include "process/process_state.h"
#include "process/termination.h"
#include "process/trap_handlers.h"

namespace kvasdorn {
namespace {

constexpr std::size_t kWorkArea = 246;
constexpr std::size_t kStackReserve = 576;
constexpr std::string_view kRunOnce = "/C ";
constexpr std::string_view kInterpreterEntry = "COMSPEC=";
constexpr std::string_view kBreakMessage = KVASDORN_MESSAGE_PREFIX "Break";
// The beginning of an entry as far as the search needs it: the name and the longest path
// with one character more, or the zero byte that ends the value.
constexpr std::size_t kEntryWindow = kInterpreterEntry.size() + kLongestInterpreterPath + 2;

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

// DOS fails an EXEC for lack of memory, or for an environment too large, that the copy
// alone may have caused: the interpreter then runs with the caller's, as it always did.
bool CopyMayBeTheCause(std::uint16_t error) {
  const std::uint16_t low = error & 0xFF;
  return low == dos::kInsufficientMemory || low == dos::kBadEnvironment;
}

// The interpreter runs with the copy that holds COPYCMD=/Y where the host took one, and
// with the caller's environment where there is none or DOS refused the EXEC with it. The
// copy goes back before a second EXEC, whose memory it may be.
std::uint16_t ExecuteUnasked(ProcessState& process, std::string_view path,
                             dos::ExecParameterBlock block, std::optional<std::uint16_t> copy) {
  block.environment_segment = copy.value_or(0);
  std::uint16_t error = ExecuteWithSystemTraps(process, path, block);
  if (!copy) return error;
  // Refused, the copy stays taken until the process ends, whose end gives back all.
  static_cast<void>(process.dos.FreeMemory({*copy, {}}));
  if (CopyMayBeTheCause(error)) {
    block.environment_segment = 0;
    error = ExecuteWithSystemTraps(process, path, block);
  }
  return error;
}

std::uint16_t StartInterpreter(ProcessState& process, std::optional<std::string_view> text,
                               RequestLocation where) {
  if (text && text->size() > kLongestCommandText) return dos::kBadFormat;
  const CommandTail tail = BuildCommandTail(text);
  const std::span<const std::uint8_t> words = tail.Bytes().subspan(text ? kCommandTextOffset : 1);
  dos::FileControlBlock first_fcb;
  dos::FileControlBlock second_fcb;
  const std::size_t parsed = process.dos.ParseFileName(words, first_fcb);
  // Only two names go into the EXEC block: where the second one ends is never needed.
  static_cast<void>(process.dos.ParseFileName(words.subspan(parsed), second_fcb));
  const dos::ExecParameterBlock block{0, tail.Bytes(), &first_fcb, &second_fcb};

  // Without COMSPEC the name is empty, and EXEC refuses it.
  const std::optional<InterpreterPath> found = FindInterpreterPath(process.dos);
  const std::string_view path = found ? found->View() : std::string_view();
  if (path.size() > kLongestInterpreterPath) return dos::kFileNotFound;
  const std::optional<std::uint16_t> copy = BuildUnaskedEnvironment(process.dos);
  // A break typed while the program ran must not be the first thing the interpreter
  // meets: its COPY would stop half done and leave no door file. DOS's own stop would end
  // us with a status a batch file may take for a speed, so the program stops itself.
  if (process.dos.BreakPending()) {
    if (copy) static_cast<void>(process.dos.FreeMemory({*copy, {}}));  // the stop follows
    AbortProgram(process, kBreakMessage, nullptr, where);
  }
  const std::uint16_t error = ExecuteUnasked(process, path, block, copy);
  if (error != 0) return error & 0xFF;
  // Fetched so DOS lets go of it; the result is not ours.
  static_cast<void>(process.dos.GetChildReturnCode());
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

std::optional<InterpreterPath> FindInterpreterPath(dos::Dos& dos) {
  std::array<std::uint8_t, kEntryWindow> window;
  EnvironmentEntries entries(dos, window);
  while (entries.Next()) {
    const std::string_view seen = entries.Start();
    if (seen.starts_with(kInterpreterEntry)) {
      const std::string_view value = seen.substr(kInterpreterEntry.size());
      // A value the block's end cuts off is no entry; one longer than the window shows
      // as one character too many.
      const std::size_t end = value.find('\0');
      if (end == std::string_view::npos && seen.size() < window.size()) return std::nullopt;
      return InterpreterPath(value.substr(0, std::min(end, kLongestInterpreterPath + 1)));
    }
    // Any other entry is skipped up to its zero byte, however long it is.
    if (!entries.WalkToEnd([](std::size_t, std::span<const std::uint8_t>) {})) break;
  }
  return std::nullopt;
}

std::uint16_t RunCommand(ProcessState& process, std::optional<std::string_view> text,
                         RequestLocation where) {
  CheckStackRoom(process, where);
  return StartInterpreter(process, text, where);
}

}  // namespace kvasdorn
