// The command tail cut out of a Windows command line, and the interpreter's command line.
#include "dos/windows/windows_command_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/row_name.h"

namespace kvasdorn::dos::windows {
namespace {

std::string TailText(std::string_view command_line) {
  const std::vector<std::uint8_t> tail = CommandTailFromCommandLine(command_line);
  EXPECT_FALSE(tail.empty());
  EXPECT_EQ(tail.back(), 0x0D) << "the tail ends with CR";
  return std::string(tail.begin(), tail.end() - 1);
}

struct TailCase {
  const char* name;
  std::string_view command_line;
  std::string_view tail_text;
};

class CommandTailTest : public testing::TestWithParam<TailCase> {};

TEST_P(CommandTailTest, TakesTheTextAfterTheProgramName) {
  EXPECT_EQ(TailText(GetParam().command_line), GetParam().tail_text);
}

const TailCase kTailCases[] = {
    {"BlankAfterNameIsKept", "KVASDORN \\ZELK\\", " \\ZELK\\"},
    {"NoArgumentsGiveAnEmptyTail", "KVASDORN", ""},
    {"SlashRightAfterNameBeginsTheTail", "KVASDORN/D \\ZELK\\", "/D \\ZELK\\"},
    {"SlashAfterBlankStaysBehindTheBlank", "KVASDORN /D \\ZELK\\", " /D \\ZELK\\"},
    {"TabEndsAnUnquotedName", "KVASDORN\t\\ZELK\\", "\t\\ZELK\\"},
    {"QuotedNameEndsAtItsClosingQuote", "\"C:\\BBS DOORS\\KVASDORN.EXE\" \\ZELK\\", " \\ZELK\\"},
    {"SlashInsideQuotesBelongsToTheName", "\"C:/x/kvasdorn.exe\" a", " a"},
    {"SlashRightAfterClosingQuoteBeginsTheTail", "\"kvasdorn.exe\"/abc\\ZELK\\", "/abc\\ZELK\\"},
    {"UnclosedQuoteLeavesNoTail", "\"C:\\KVASDORN.EXE \\ZELK\\", ""},
    {"BlanksAtTheEndAreKept", "KVASDORN   \\ZELK\\  ", "   \\ZELK\\  "},
    {"BackslashesAndQuotesPassUnchanged", "KVASDORN \"a b\\\" c", " \"a b\\\" c"},
    {"BytesAbove127PassUnchanged", "KVASDORN \x8E\xFF", " \x8E\xFF"},
    {"EmptyCommandLine", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, CommandTailTest, testing::ValuesIn(kTailCases),
                         ::kvasdorn::testing_support::RowName());

TEST(CommandTail, IsCutAt126Characters) {
  const std::string arguments(200, 'x');
  EXPECT_EQ(TailText("KVASDORN " + arguments), " " + std::string(125, 'x'));
}

TEST(CommandTail, OfExactly126CharactersIsWhole) {
  const std::string text = " " + std::string(125, 'y');
  EXPECT_EQ(TailText("KVASDORN" + text), text);
}

std::vector<std::uint8_t> DosTail(std::string_view text) {
  std::vector<std::uint8_t> tail(text.size() + 2);
  tail.front() = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), tail.begin() + 1);
  tail.back() = 0x0D;
  return tail;
}

TEST(InterpreterCommandLine, QuotesThePathAndPassesTheTailText) {
  EXPECT_EQ(InterpreterCommandLine("C:\\windows\\system32\\cmd.exe",
                                   DosTail("/C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT")),
            "\"C:\\windows\\system32\\cmd.exe\" /C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT");
}

TEST(InterpreterCommandLine, KeepsBlanksInThePathAndTheText) {
  EXPECT_EQ(InterpreterCommandLine("C:\\Program Files\\cmd.exe ", DosTail("/C COPY  A  B ")),
            "\"C:\\Program Files\\cmd.exe \" /C COPY  A  B ");
}

TEST(InterpreterCommandLine, EmptyTailGivesThePathAlone) {
  EXPECT_EQ(InterpreterCommandLine("cmd.exe", std::vector<std::uint8_t>{0x00, 0x0D}),
            "\"cmd.exe\"");
}

TEST(InterpreterCommandLine, StopsAtTheCountByte) {
  std::vector<std::uint8_t> tail = DosTail("/C DIR");
  tail[0] = 4;  // "/C D"
  EXPECT_EQ(InterpreterCommandLine("cmd.exe", tail), "\"cmd.exe\" /C D");
}

TEST(InterpreterCommandLine, StopsAtACarriageReturnInsideTheCount) {
  std::vector<std::uint8_t> tail = DosTail("/C DIR");
  tail[0] = 40;
  tail.insert(tail.end(), {'X', 'Y', 0x0D});
  EXPECT_EQ(InterpreterCommandLine("cmd.exe", tail), "\"cmd.exe\" /C DIR");
}

// cmd.exe's own characters, each escaped, so that a board directory holding one (DOS
// names may hold & ^ ( ) % !) is one name to COPY.
struct EscapeCase {
  const char* name;
  std::string_view text;
  std::string_view escaped;
};

class EscapedForCmdTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedForCmdTest, EscapesEachSpecialWithACaret) {
  const std::string_view text = GetParam().text;
  EXPECT_EQ(EscapedForCmd({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
            GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(Rows, EscapedForCmdTest,
                         testing::Values(EscapeCase{"PlainNamesUnchanged",
                                                    "/C COPY CHAIN.OUT C:\\ZELK\\CHAIN.TXT",
                                                    "/C COPY CHAIN.OUT C:\\ZELK\\CHAIN.TXT"},
                                         EscapeCase{"Ampersand", "C:\\R&D\\", "C:\\R^&D\\"},
                                         EscapeCase{"Caret", "C:\\A^B\\", "C:\\A^^B\\"},
                                         EscapeCase{"Parentheses", "C:\\A(B)\\", "C:\\A^(B^)\\"},
                                         EscapeCase{"Percent", "C:\\%PATH%\\", "C:\\^%PATH^%\\"},
                                         EscapeCase{"Exclamation", "C:\\A!B!\\", "C:\\A^!B^!\\"},
                                         EscapeCase{"PipeAndRedirections", "A|B<C>D", "A^|B^<C^>D"},
                                         EscapeCase{"DoubleQuote", "A\"B", "A^\"B"},
                                         EscapeCase{"OtherDosNameCharactersUnchanged",
                                                    "#$'-@_`{}~\x80\xFF", "#$'-@_`{}~\x80\xFF"}),
                         ::kvasdorn::testing_support::RowName());

TEST(InterpreterCommandLine, EscapesTheTextButNotThePath) {
  EXPECT_EQ(
      InterpreterCommandLine("C:\\R&D\\cmd.exe", DosTail("/C COPY CHAIN.OUT C:\\X&DEL\\CHAIN.TXT")),
      "\"C:\\R&D\\cmd.exe\" /C COPY CHAIN.OUT C:\\X^&DEL\\CHAIN.TXT");
}

TEST(InterpreterCommandLine, NeverReadsPastTheTail) {
  const std::vector<std::uint8_t> tail{120, '/', 'C', ' ', 'X'};
  EXPECT_EQ(InterpreterCommandLine("cmd.exe", tail), "\"cmd.exe\" /C X");
}

}  // namespace
}  // namespace kvasdorn::dos::windows
