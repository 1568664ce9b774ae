// The words COPY has for each cause of a failed copy.
#include "command/copy_messages.h"

#include "dos/dos.h"

namespace kvasdorn::command {

namespace {

constexpr std::string_view kBeforeName = " - ";

std::string_view CauseOf(std::uint16_t dos_error) {
  switch (dos_error) {
    case dos::kFileNotFound:
      return "File not found";
    case dos::kPathNotFound:
      return "Path not found";
    case dos::kTooManyOpenFiles:
      return "Too many open files";
    case dos::kAccessDenied:
      return "Access denied";
    case dos::kInsufficientMemory:
      return "Insufficient memory";
    case dos::kWriteProtected:
      return "Write protect error";
    case dos::kSharingViolation:
      return "Sharing violation";
    case kDiskFull:
      return "Insufficient disk space";
    default:
      return "General failure";
  }
}

}  // namespace

std::string CopyFailureLine(std::uint16_t dos_error, std::string_view name) {
  std::string line(CauseOf(dos_error));
  line += kBeforeName;
  line += name;
  return line;
}

}  // namespace kvasdorn::command
