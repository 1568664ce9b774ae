// Running one command line through the interpreter and waiting for it.
#include "process/run_command.h"

#include <cstdint>
#include <span>

#include "process/command_tail.h"
#include "process/interpreter_path.h"
#include "process/termination.h"

namespace kvasdorn {
namespace {

constexpr std::size_t kWorkArea = 246;
constexpr std::size_t kStackReserve = 576;
// Host paths are longer than DOS's 77 characters; past this the start is refused.
constexpr std::size_t kLongestInterpreterPath = 255;

void CheckStackRoom(ProcessState& process, RequestLocation where) {
  if (process.dos.StackRoom() < kWorkArea + kStackReserve) {
    AbortProgram(process, "Stack exhausted", nullptr, where);
  }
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
  const std::uint16_t error = process.dos.Execute(path, block);
  if (error != 0) return error & 0xFF;
  process.dos.GetChildReturnCode();  // fetched so DOS lets go of it; the result is not ours
  return 0;
}

}  // namespace

void RunCommand(ProcessState& process, std::optional<std::string_view> text,
                RequestLocation where) {
  CheckStackRoom(process, where);
  process.return_code = StartInterpreter(process, text);
}

}  // namespace kvasdorn
