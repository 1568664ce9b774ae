// Telling the sysop that the interpreter could not be started, and why.
#include "app/copy_not_started.h"

#include <array>
#include <optional>
#include <string_view>

#include "dos/fatal_end.h"
#include "process/termination.h"

namespace kvasdorn {
namespace {

constexpr std::string_view kNotUpdated = KVASDORN_MESSAGE_PREFIX "CHAIN.TXT not updated: ";
constexpr std::string_view kNotSet = "COMSPEC not set";
constexpr std::string_view kEmpty = "COMSPEC is empty";
constexpr std::string_view kOtherCause = "COMSPEC program not started";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kErrorBefore = " (DOS error ";

struct StartErrorCause {
  std::uint16_t error;
  std::string_view cause;
};
constexpr std::array<StartErrorCause, 6> kStartErrorCauses = {{
    {dos::kFileNotFound, "COMSPEC program not found"},
    {dos::kPathNotFound, "COMSPEC path not found"},
    {dos::kAccessDenied, "COMSPEC program access denied"},
    {dos::kInsufficientMemory, "not enough memory for the COMSPEC program"},
    {dos::kBadEnvironment, "environment too large for the COMSPEC program"},
    {dos::kBadFormat, "COMSPEC names no program"},
}};

std::string_view CauseOf(std::uint16_t start_error) {
  for (const StartErrorCause& entry : kStartErrorCauses) {
    if (entry.error == start_error) return entry.cause;
  }
  return kOtherCause;
}

void AppendDecimal(CopyNotStartedLine& line, std::uint16_t value) {
  std::array<char, 5> digits{};
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value = static_cast<std::uint16_t>(value / 10);
  } while (value != 0);
  while (count > 0) line.Append(digits[--count]);
}

}  // namespace

// A missing or empty entry is named as such: DOS's answer to the empty path it is then
// asked to load (file not found) would send the sysop looking for a file.
CopyNotStartedLine BuildCopyNotStartedLine(const std::optional<InterpreterPath>& path,
                                           std::uint16_t start_error) {
  CopyNotStartedLine line(kNotUpdated);
  if (!path) {
    line.Append(kNotSet);
  } else if (path->Size() == 0) {
    line.Append(kEmpty);
  } else {
    line.Append(CauseOf(start_error));
    line.Append(kErrorBefore);
    AppendDecimal(line, start_error);
    line.Append(')');
  }
  line.Append(kLineEnd);
  return line;
}

void ReportCopyNotStarted(ProcessState& process, std::uint16_t start_error) {
  if (start_error == 0) return;
  WriteToStandardError(
      process, BuildCopyNotStartedLine(FindInterpreterPath(process.dos), start_error).View());
}

}  // namespace kvasdorn
