// The stand-in interpreter's tail parsing and its COPY.
#include "sim/sim_interpreter.h"

#include <array>
#include <string_view>
#include <vector>

#include "dos/dos_text.h"

namespace kvasdorn::sim {
namespace {

constexpr std::string_view kRunSwitch = "/C ";
constexpr std::size_t kCopyChunk = 512;

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Copies byte for byte through the disk's own handles, so that a file another handle
// keeps from writers cannot be replaced.
std::uint8_t Copy(SimDisk& disk, const std::string& source, const std::string& target) {
  const auto from = disk.Open(source, kReadAccess);
  if (from.Failed()) return kInterpreterFailed;
  const auto to = disk.Create(target, false);
  if (to.Failed()) {
    disk.Close(from.value);
    return kInterpreterFailed;
  }
  std::uint8_t result = kInterpreterDone;
  std::array<std::uint8_t, kCopyChunk> chunk{};
  for (;;) {
    const auto read = disk.Read(from.value, chunk);
    if (read.Failed()) result = kInterpreterFailed;
    if (read.Failed() || read.value == 0) break;
    const auto written = disk.Write(to.value, std::span(chunk).first(read.value));
    if (written.Failed() || written.value < read.value) {
      result = kInterpreterFailed;
      break;
    }
  }
  disk.Close(to.value);
  disk.Close(from.value);
  return result;
}

}  // namespace

std::optional<std::string> CommandOfTail(std::span<const std::uint8_t> tail) {
  if (tail.empty() || tail.size() != static_cast<std::size_t>(tail[0]) + 2 ||
      tail.back() != dos::kCarriageReturn) {
    return std::nullopt;
  }
  const std::string text(tail.begin() + 1, tail.end() - 1);
  if (text.size() < kRunSwitch.size() ||
      !dos::SameIgnoringCase(text.substr(0, kRunSwitch.size()), kRunSwitch)) {
    return std::nullopt;
  }
  return text.substr(kRunSwitch.size());
}

SimProgram CommandInterpreter() {
  return [](SimulatedPc& pc, const ExecRecord& exec) -> std::uint8_t {
    const std::optional<std::string> command = CommandOfTail(exec.command_tail);
    if (!command) return kInterpreterFailed;
    const std::vector<std::string> words = Words(*command);
    if (words.size() != 3 || !dos::SameIgnoringCase(words[0], "COPY")) return kInterpreterFailed;
    return Copy(pc.Disk(), words[1], words[2]);
  };
}

}  // namespace kvasdorn::sim
