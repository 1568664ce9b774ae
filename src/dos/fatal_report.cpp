#include "dos/fatal_report.h"

namespace kvasdorn::dos {
namespace {

void AppendExpanded(FatalReport& report, std::string_view message, std::string_view subject_name) {
  for (char c : message) {
    if (c == '#') {
      report.Append(subject_name);
    } else {
      report.Append(c);
    }
  }
}

void AppendHex4(FatalReport& report, std::uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) report.Append(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

FatalReport BuildFatalReport(std::string_view message, std::string_view subject_name,
                             std::uint16_t offset) {
  FatalReport report(kReportStart);
  AppendExpanded(report, message, subject_name);
  report.Append(kReportOffset);
  AppendHex4(report, offset);
  report.Append(kReportClose);
  return report;
}

}  // namespace kvasdorn::dos
