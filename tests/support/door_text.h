// Door files and what the program makes of them, as bytes: shared by the tests that
// run the program on the simulated PC and those that run the real binaries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvasdorn::testing_support {

// `count` lines "Line 1" and on; line 20 and the last line as given (when the file is
// long enough to have them apart).
std::vector<std::string> DoorLines(int count, std::string speed_line = "19200",
                                   std::string last_line = "2400");
// The lines as a board writes them: CR LF after each.
std::string AsDosText(const std::vector<std::string>& lines);
// The lines as CHAIN.OUT holds them: CR LF between, CR and the end mark after the last.
std::string AsChainOut(const std::vector<std::string>& lines);
// The lines with line 20 replaced.
std::vector<std::string> WithSpeed(std::vector<std::string> lines, std::string speed);
// The fatal report as standard error receives it.
std::string FatalReport(std::string_view message, std::string_view offset);

}  // namespace kvasdorn::testing_support
