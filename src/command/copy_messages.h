// The lines kvasdorn-command prints, named once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvasdorn::command {

inline constexpr std::string_view kLineEnd = "\n";
inline constexpr std::string_view kUsage = "Usage: kvasdorn-command /C COMMAND";
inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kOneFileCopied = "        1 file(s) copied";
inline constexpr std::string_view kNoFileCopied = "        0 file(s) copied";
inline constexpr std::string_view kRequiredParameterMissing = "Required parameter missing";
inline constexpr std::string_view kTooManyParameters = "Too many parameters";
inline constexpr std::string_view kInvalidParameter = "Invalid parameter";
inline constexpr std::string_view kInvalidSwitch = "Invalid switch - ";
inline constexpr std::string_view kCopiedOntoItself = "File cannot be copied onto itself";
// Followed by the host path where the destination's chain of links ends.
inline constexpr std::string_view kLinkTargetNotFound = "Link target not found - ";

// DOS's error for insufficient disk space, which a full disk gives a copy.
inline constexpr std::uint16_t kDiskFull = 0x27;

// The line that names the DOS error `dos_error` and the file it concerns, `name` as the
// command line wrote it: "Access denied - \SRV\ZELK\CHAIN.TXT".
std::string CopyFailureLine(std::uint16_t dos_error, std::string_view name);

}  // namespace kvasdorn::command
