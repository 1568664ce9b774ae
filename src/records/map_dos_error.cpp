// The three classes of DOS refusal: not found, no handle or no access, anything else.
#include "records/map_dos_error.h"

namespace kvasdorn {
namespace {

constexpr std::uint8_t kFirstDosWithExtendedErrors = 3;

}  // namespace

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

}  // namespace kvasdorn
