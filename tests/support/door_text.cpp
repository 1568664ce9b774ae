// Building door files and the program's output for the tests.
#include "support/door_text.h"

namespace kvasdorn::testing_support {
namespace {

constexpr std::size_t kSpeedLineIndex = 19;

}  // namespace

std::vector<std::string> DoorLines(int count, std::string speed_line, std::string last_line) {
  std::vector<std::string> lines;
  for (int number = 1; number <= count; ++number) lines.push_back("Line " + std::to_string(number));
  if (lines.size() > kSpeedLineIndex) lines[kSpeedLineIndex] = std::move(speed_line);
  if (lines.size() > kSpeedLineIndex + 1) lines.back() = std::move(last_line);
  return lines;
}

std::string AsDosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string AsChainOut(const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) bytes += (i ? "\n" : "") + lines[i] + "\r";
  return bytes + "\x1A";
}

std::vector<std::string> WithSpeed(std::vector<std::string> lines, std::string speed) {
  if (lines.size() > kSpeedLineIndex) lines[kSpeedLineIndex] = std::move(speed);
  return lines;
}

std::string FatalReport(std::string_view message, std::string_view offset) {
  return "\r\n\n" + std::string(message) + "\r\nError detected at offset " + std::string(offset) +
         " in segment 00 of program KVASDORN\r\n";
}

}  // namespace kvasdorn::testing_support
