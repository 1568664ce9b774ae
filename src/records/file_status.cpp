// Sorting DOS's refusals into statuses, and the statuses into those the caller sees and
// those that end the program.
#include "records/file_status.h"

#include "dos/fatal_end.h"

namespace kvasdorn {
namespace {

constexpr std::uint8_t kFirstDosWithExtendedErrors = 3;
constexpr FileStatus kAlwaysFatal{{'2', '4'}};
constexpr char kFirstFatalClass = '3';
// The second characters by which a few statuses of the fatal classes come back anyway.
constexpr std::string_view kReturnedDetails = "ABC";
constexpr std::string_view kStatusWords = KVASDORN_MESSAGE_PREFIX "File status ";
constexpr std::string_view kOnSubject = " on #";

}  // namespace

// The three classes of DOS refusal: not found, no handle or no access, anything else.
FileStatus StatusOfExtendedError(std::uint16_t extended_error) {
  const std::uint8_t error = static_cast<std::uint8_t>(extended_error & 0xFF);
  if (error <= dos::kPathNotFound) return kStatusNotFound;
  if (error <= dos::kAccessDenied) return kStatusNoAccess;
  return kStatusOtherRefusal;
}

FileStatus MapDosError(dos::Dos& dos) {
  if (dos.GetVersion().major < kFirstDosWithExtendedErrors) return kStatusNotFound;
  return StatusOfExtendedError(dos.GetExtendedError());
}

bool EndsProgram(FileStatus status) {
  if (status == kAlwaysFatal) return true;
  return status.code[0] >= kFirstFatalClass &&
         kReturnedDetails.find(status.code[1]) == std::string_view::npos;
}

AbortMessageText AbortMessage(FileStatus status) {
  AbortMessageText message(kStatusWords);
  message.Append(status.View());
  message.Append(kOnSubject);
  return message;
}

}  // namespace kvasdorn
