// Building the fatal report.
#include "process/fatal_report.h"

namespace kvasdorn {
namespace {

constexpr std::string_view kProgramName = "KVASDORN";
constexpr std::string_view kSegment = "00";

void AppendSubjectName(FatalReport& report, const RegisteredFile* subject) {
  const std::optional<ShortNameText> name =
      subject == nullptr ? std::nullopt : subject->ShortName();
  report.Append(name ? name->View() : kUnopenedFile);
}

void AppendExpanded(FatalReport& report, std::string_view message, const RegisteredFile* subject) {
  for (char c : message) {
    if (c == '#') {
      AppendSubjectName(report, subject);
    } else {
      report.Append(c);
    }
  }
}

void AppendHex4(FatalReport& report, std::uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) report.Append(kDigits[(value >> shift) & 0xF]);
}

void AppendProgramName(FatalReport& report) {
  for (char c : kProgramName) {
    report.Append(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
}

}  // namespace

FatalReport BuildFatalReport(std::string_view message, const RegisteredFile* subject,
                             RequestLocation where) {
  FatalReport report("\r\n\n");
  AppendExpanded(report, message, subject);
  report.Append("\r\nError detected at offset ");
  AppendHex4(report, where.offset);
  report.Append(" in segment ");
  report.Append(kSegment);
  report.Append(" of program ");
  AppendProgramName(report);
  report.Append("\r\n");
  return report;
}

}  // namespace kvasdorn
