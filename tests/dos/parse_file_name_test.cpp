// Function 29h's parse into a file control block.
#include "dos/parse_file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "support/row_name.h"

namespace kvasdorn::dos {
namespace {

using ::kvasdorn::testing_support::PrintTo;

struct ParseCase {
  const char* name;
  std::string text;
  std::uint8_t drive;
  std::string fcb_name;       // 8 characters
  std::string fcb_extension;  // 3 characters
  std::size_t taken;
};

class ParseFileNameTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseFileNameTest, FillsBlockAndStops) {
  const ParseCase& c = GetParam();
  FileControlBlock fcb;
  fcb.name.fill('#');  // the parse must set every field
  const std::size_t taken = ParseFileNameIntoFcb(
      std::span(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()), fcb);
  EXPECT_EQ(fcb.drive, c.drive);
  EXPECT_EQ(std::string(fcb.name.begin(), fcb.name.end()), c.fcb_name);
  EXPECT_EQ(std::string(fcb.extension.begin(), fcb.extension.end()), c.fcb_extension);
  EXPECT_EQ(taken, c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ParseFileNameTest,
    testing::Values(ParseCase{"CommandWord", "COPY CHAIN.OUT\r", 0, "COPY    ", "   ", 4},
                    ParseCase{"LeadingBlanksAndExtension", "  chain.out \\ZELK\\\r", 0, "CHAIN   ",
                              "OUT", 11},
                    ParseCase{"DriveGiven", "c:door.bat\r", 3, "DOOR    ", "BAT", 10},
                    ParseCase{"BackslashEndsName", "\\ZELK\\CHAIN.TXT\r", 0, "        ", "   ", 0},
                    ParseCase{"OnlyCr", "\r", 0, "        ", "   ", 0},
                    ParseCase{"LongNameCut", "ABCDEFGHIJ.EXTRA\r", 0, "ABCDEFGH", "EXT", 16},
                    ParseCase{"LeadingSeparatorSkipped", ", X\r", 0, "X       ", "   ", 3},
                    ParseCase{"StarFillsWithQuestionMarks", "AB*.C\r", 0, "AB??????", "C  ", 5}),
    ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::dos
