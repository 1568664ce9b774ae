// The command tail turned into the parameter and the option letters.
#include "app/program_parameter.h"

#include <gtest/gtest.h>

#include <string>

#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// One command tail and the two things made from it. The expected letters must be listed in
// capitals and in alphabetical order, because the test collects them from A to Z: "/sTl" is
// expected as "LST".
struct TailCase {
  const char* name;
  std::string tail;  // as DOS hands it over, without the CR
  std::string text;
  std::string options;  // the letters set
};

class ProgramParameterTest : public testing::TestWithParam<TailCase> {};

// Checks the parameter in both its forms, as text and as the raw length and text bytes, and then
// the letters that were set.
TEST_P(ProgramParameterTest, FormsTextAndOptions) {
  const TailCase& c = GetParam();
  // Puts back the CR with which DOS ends the tail. The row that has a CR of its own shows that the
  // first one counts and this one is then never reached.
  std::string tail = c.tail + "\r";
  // One bit per letter, with A at bit 0. It starts out clear, so a bit found set afterwards comes
  // from the call.
  std::bitset<26> options;
  const ProgramParameter parameter = FormProgramParameter(
      std::span(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size()), options);
  EXPECT_EQ(parameter.Text(), c.text);
  // The length is stored high byte first. For "\ZELK\" the two bytes are 0 and 6.
  EXPECT_EQ(parameter.length[0], c.text.size() >> 8);
  EXPECT_EQ(parameter.length[1], c.text.size() & 0xFF);
  // The stored text is closed by a CR just behind its last character, which the length does not
  // count.
  EXPECT_EQ(parameter.text[c.text.size()], '\r');
  std::string set;
  for (int letter = 0; letter < 26; ++letter) {
    // Walks the bits upwards, so the order and case in which letters were typed are lost here.
    if (options[static_cast<std::size_t>(letter)]) set += static_cast<char>('A' + letter);
  }
  EXPECT_EQ(set, c.options);
}

// The two places for a group follow different rules. Right after the program name it ends at the
// first character that is no letter, so "/abC\ZELK\" sets three letters and "/9\ZELK\" loses only
// its slash. After blanks the whole word must be letters, so "/ST\ZELK\" and "/S9" remain text. A
// tab is not a blank in either rule, and a second group stays in the text.
INSTANTIATE_TEST_SUITE_P(
    Tails, ProgramParameterTest,
    testing::Values(
        TailCase{"Empty", "", "", ""}, TailCase{"BlankThenDirectory", " \\ZELK\\", "\\ZELK\\", ""},
        TailCase{"BlanksOnly", "    ", "", ""},
        TailCase{"TrailingBlanksDropped", "   \\ZELK\\  ", "\\ZELK\\", ""},
        TailCase{"BlankBeforeRedirectionDropped", " \\ZELK\\ ", "\\ZELK\\", ""},
        TailCase{"BlanksInsideKept", " \\ZE LK\\ ", "\\ZE LK\\", ""},
        TailCase{"TrailingTabKept", " \\ZELK\\\t", "\\ZELK\\\t", ""},
        TailCase{"BlanksAfterTrailingTabDropped", " \\ZELK\\\t  ", "\\ZELK\\\t", ""},
        TailCase{"TwoCharactersAndBlank", " AB ", "AB", ""},
        TailCase{"TabIsNotSkipped", " \t\\ZELK\\", "\t\\ZELK\\", ""},
        TailCase{"OptionGroupRightAfterName", "/D \\ZELK\\", "\\ZELK\\", "D"},
        TailCase{"OptionGroupThenTrailingBlanks", "/ST \\ZELK\\  ", "\\ZELK\\", "ST"},
        TailCase{"SlashWordAfterBlankIsOptionGroup", " /D \\ZELK\\", "\\ZELK\\", "D"},
        TailCase{"SlashWordAfterBlanksIsOptionGroup", "   /sTl   \\ZELK\\", "\\ZELK\\", "LST"},
        TailCase{"SlashWordAloneLeavesNoText", " /ST", "", "ST"},
        TailCase{"SlashWordAndBlanksLeavesNoText", " /ST  ", "", "ST"},
        TailCase{"SlashWordRunningOnIsText", " /ST\\ZELK\\", "/ST\\ZELK\\", ""},
        TailCase{"SlashWordEndedByTabIsText", " /ST\t\\ZELK\\", "/ST\t\\ZELK\\", ""},
        TailCase{"SlashWordWithDigitIsText", " /S9 \\ZELK\\", "/S9 \\ZELK\\", ""},
        TailCase{"SlashAloneAfterBlankIsText", " / \\ZELK\\", "/ \\ZELK\\", ""},
        TailCase{"TabBeforeSlashWordIsText", " \t/S \\ZELK\\", "\t/S \\ZELK\\", ""},
        TailCase{"SecondWordIsNoOptionGroup", " \\ZELK\\ /S", "\\ZELK\\ /S", ""},
        TailCase{"OnlyOneOptionGroup", "/S /T \\ZELK\\", "/T \\ZELK\\", "S"},
        TailCase{"LettersEitherCase", "/abC\\ZELK\\", "\\ZELK\\", "ABC"},
        TailCase{"DigitEndsGroupAtOnce", "/9\\ZELK\\", "9\\ZELK\\", ""},
        TailCase{"SecondSlashEndsGroup", "/A/B x", "/B x", "A"}, TailCase{"LoneSlash", "/", "", ""},
        TailCase{"TextEndsAtFirstCr", " AB\rCD", "AB", ""}),
    ::kvasdorn::testing_support::RowName());

// With no CR to stop at, the length must come from the limit and not from the 200 bytes offered.
TEST(ProgramParameterLimitsTest, ReadsNoFurtherThanDosTailRoom) {
  std::string tail(200, 'x');  // no CR within the 127 bytes DOS keeps
  std::bitset<26> options;
  const ProgramParameter parameter = FormProgramParameter(
      std::span(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size()), options);
  EXPECT_EQ(parameter.Length(), kMaxParameterLength);
}

// The blank is character 126 and the first y is character 127. No y survives, so the cut falls
// before it, and the blank now at the end is dropped as well: trimming has to come after cutting.
TEST(ProgramParameterLimitsTest, TextCutAtItsRoomLosesTheBlankAtItsEnd) {
  std::string tail = std::string(125, 'x') + " " + std::string(10, 'y');  // no CR
  std::bitset<26> options;
  const ProgramParameter parameter = FormProgramParameter(
      std::span(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size()), options);
  EXPECT_EQ(parameter.Text(), std::string(125, 'x'));
}

}  // namespace
}  // namespace kvasdorn
