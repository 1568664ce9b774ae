// The command tail cut out of a Windows command line, and the interpreter's command line.
#include "dos/windows/windows_command_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/row_name.h"

namespace kvasdorn::dos::windows {
namespace {

constexpr std::string_view kProgramFile = "KVASDORN.EXE";

std::string TailText(std::string_view command_line, std::string_view program_file = kProgramFile) {
  const std::vector<std::uint8_t> tail = CommandTailFromCommandLine(command_line, program_file);
  EXPECT_FALSE(tail.empty());
  EXPECT_EQ(tail.back(), 0x0D) << "the tail ends with CR";
  return std::string(tail.begin(), tail.end() - 1);
}

struct TailCase {
  const char* name;
  std::string_view command_line;
  std::string_view tail_text;
  std::string_view program_file = kProgramFile;  // the last component of the module's path
};

class CommandTailTest : public testing::TestWithParam<TailCase> {};

TEST_P(CommandTailTest, TakesTheTextAfterTheProgramName) {
  EXPECT_EQ(TailText(GetParam().command_line, GetParam().program_file), GetParam().tail_text);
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
    // A "/" inside the first word: the program's letters, or a path written with slashes.
    {"LettersAfterABareName", "KVASDORN/ST C:\\ZELK\\", "/ST C:\\ZELK\\"},
    {"LettersAfterAPath", "C:\\KV\\KVASDORN/ST C:\\ZELK\\", "/ST C:\\ZELK\\"},
    {"LettersAfterASlashedPathWithExtension", "C:/KV/KVASDORN.EXE/ST C:\\ZELK\\", "/ST C:\\ZELK\\"},
    {"SlashedPathWithExtension", "C:/KV/KVASDORN.EXE C:\\ZELK\\", " C:\\ZELK\\"},
    {"SlashedPathWithoutExtension", "C:/KV/KVASDORN C:\\ZELK\\", " C:\\ZELK\\"},
    {"DirectoryNamedAsTheProgram", "C:/KVASDORN/KVASDORN C:\\ZELK\\", " C:\\ZELK\\"},
    {"ProgramInTheRootWithASlash", "C:/KVASDORN C:\\ZELK\\", " C:\\ZELK\\"},
    {"SlashedPathInQuotes", "\"C:/KV/KVASDORN.EXE\" /S C:\\ZELK\\", " /S C:\\ZELK\\"},
    {"RenamedProgramKeepsItsLetters", "FIX/ST C:\\ZELK\\", "/ST C:\\ZELK\\", "FIX.EXE"},
    {"RenamedProgramWithASlashedPath", "C:/KV/FIX C:\\ZELK\\", " C:\\ZELK\\", "FIX.EXE"},
    {"NameInAnyCase", "c:/kv/Kvasdorn.Exe/st c:\\zelk\\", "/st c:\\zelk\\", "kvasdorn.exe"},
    {"NameAfterTheDrive", "C:KVASDORN/ST C:\\ZELK\\", "/ST C:\\ZELK\\"},
    {"LongestPartWins", "C:/KVASDORN.EXE/KVASDORN/ST X", "/ST X"},
    {"NameThatIsNotTheProgramsEndsAtTheFirstSlash", "C:/KV/OTHER.EXE C:\\ZELK\\",
     "/KV/OTHER.EXE C:\\ZELK\\"},
    {"NameMustBeAWholeComponent", "C:/KV/XKVASDORN C:\\ZELK\\", "/KV/XKVASDORN C:\\ZELK\\"},
    {"ModuleWithoutExtension", "C:/KV/KVASDORN/ST X", "/ST X", "KVASDORN"},
    {"UnknownModuleNameEndsAtTheFirstSlash", "C:/KV/KVASDORN X", "/KV/KVASDORN X", ""},
    {"SlashAfterABlankIsNotPartOfTheName", "KVASDORN C:/KV/KVASDORN", " C:/KV/KVASDORN"},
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

TEST(CommandTail, SlashedPathIsCutAt126Characters) {
  const std::string arguments(200, 'x');
  EXPECT_EQ(TailText("C:/KV/KVASDORN.EXE " + arguments), " " + std::string(125, 'x'));
}

struct ProgramFileCase {
  const char* name;
  std::string_view module_path;
  std::string_view file_name;
};

class ProgramFileNameTest : public testing::TestWithParam<ProgramFileCase> {};

TEST_P(ProgramFileNameTest, IsTheLastComponent) {
  EXPECT_EQ(ProgramFileName(GetParam().module_path), GetParam().file_name);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramFileNameTest,
    testing::Values(ProgramFileCase{"AfterABackslash", "C:\\KV\\KVASDORN.EXE", "KVASDORN.EXE"},
                    ProgramFileCase{"AfterASlash", "C:/KV/kvasdorn.exe", "kvasdorn.exe"},
                    ProgramFileCase{"AfterTheDrive", "C:FIX.EXE", "FIX.EXE"},
                    ProgramFileCase{"DirectoryWithADot", "C:\\K.V\\FIX", "FIX"},
                    ProgramFileCase{"BareName", "FIX.EXE", "FIX.EXE"},
                    ProgramFileCase{"NoPath", "", ""}),
    ::kvasdorn::testing_support::RowName());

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
