// Building the fatal report.
#include "process/fatal_report.h"

#include <array>
#include <cctype>

namespace kvasdorn {
namespace {

constexpr std::string_view kProgramName = "KVASDORN";
constexpr std::string_view kSegment = "00";

std::string SubjectName(const RegisteredFile* subject) {
  if (subject == nullptr) return std::string(kUnopenedFile);
  std::optional<std::string> name = subject->ShortName();
  return name ? *name : std::string(kUnopenedFile);
}

std::string ExpandSubject(std::string_view message, const RegisteredFile* subject) {
  std::string text;
  for (char c : message) {
    if (c == '#') {
      text += SubjectName(subject);
    } else {
      text += c;
    }
  }
  return text;
}

std::string Hex4(std::uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string digits(4, '0');
  for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) {
    digits[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  }
  return digits;
}

std::string ShownProgramName() {
  std::string name(kProgramName);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace

std::string BuildFatalReport(std::string_view message, const RegisteredFile* subject,
                             RequestLocation where) {
  std::string report = "\r\n\n";
  report += ExpandSubject(message, subject);
  report += "\r\nError detected at offset ";
  report += Hex4(where.offset);
  report += " in segment ";
  report += kSegment;
  report += " of program ";
  report += ShownProgramName();
  report += "\r\n";
  return report;
}

}  // namespace kvasdorn
