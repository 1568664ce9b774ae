// DOS's environment block from Windows' environment strings, and the interpreter's.
#include "dos/windows/environment_block.h"

#include <gtest/gtest.h>

#include <string>

#include "support/row_name.h"

namespace kvasdorn::dos::windows {
namespace {

std::string Block(const char* strings) {
  const std::vector<std::uint8_t> block = DosEnvironmentBlock(strings);
  return std::string(block.begin(), block.end());
}

using namespace std::string_literals;

struct EnvironmentCase {
  const char* name;
  const char* strings;  // GetEnvironmentStringsA's layout
  std::string block;
};

class EnvironmentBlockTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentBlockTest, UpperCasesNamesOnly) {
  EXPECT_EQ(Block(GetParam().strings), GetParam().block);
}

const EnvironmentCase kEnvironmentCases[] = {
    {"WindowsSpellingOfComSpecIsFoundAsDosSpells", "ComSpec=C:\\windows\\system32\\cmd.exe\0",
     "COMSPEC=C:\\windows\\system32\\cmd.exe\0\0"s},
    {"ValuesKeepTheirCase", "Path=C:\\Bin;c:\\tools\0", "PATH=C:\\Bin;c:\\tools\0\0"s},
    {"OnlyTheFirstEqualsEndsTheName", "a=b=c\0", "A=b=c\0\0"s},
    {"DriveEntriesKeepTheirLeadingEquals", "=c:=c:\\work\0", "=C:=c:\\work\0\0"s},
    {"EntriesStayInOrder", "zz=1\0aa=2\0", "ZZ=1\0AA=2\0\0"s},
    {"EntryWithoutEqualsIsAllName", "flag\0", "FLAG\0\0"s},
    {"BytesAbove127AreNotCaseFolded", "\xE4x=\xE4\0", "\xE4X=\xE4\0\0"s},
    {"EmptyValueStays", "empty=\0", "EMPTY=\0\0"s},
    {"EmptyEnvironmentIsTheEndMarkAlone", "\0", "\0"s},
};

INSTANTIATE_TEST_SUITE_P(Rows, EnvironmentBlockTest, testing::ValuesIn(kEnvironmentCases),
                         ::kvasdorn::testing_support::RowName());

TEST(EnvironmentBlock, WithoutStringsIsTheEndMarkAlone) { EXPECT_EQ(Block(nullptr), "\0"s); }

struct ChildEnvironmentCase {
  const char* name;
  const char* strings;  // the process's, as GetEnvironmentStringsA gives them
  std::string environment;
};

class InterpreterEnvironmentTest : public testing::TestWithParam<ChildEnvironmentCase> {};

TEST_P(InterpreterEnvironmentTest, HoldsCopyCommandOnceAndEveryOtherEntryAsItWas) {
  EXPECT_EQ(InterpreterEnvironment(GetParam().strings), GetParam().environment);
}

const ChildEnvironmentCase kChildEnvironmentCases[] = {
    {"AddedWhereTheSortedOrderPutsIt",
     "=C:=C:\\work\0ALLUSERSPROFILE=C:\\ProgramData\0ComSpec=C:\\cmd.exe\0Path=C:\\bin\0",
     "=C:=C:\\work\0ALLUSERSPROFILE=C:\\ProgramData\0ComSpec=C:\\cmd.exe\0COPYCMD=/Y\0"
     "Path=C:\\bin\0\0"s},
    {"AskingSettingReplacedInPlace", "ComSpec=C:\\cmd.exe\0COPYCMD=/-Y\0windir=C:\\windows\0",
     "ComSpec=C:\\cmd.exe\0COPYCMD=/Y\0windir=C:\\windows\0\0"s},
    {"NameInAnyCaseReplaced", "a=1\0CopyCmd=/-y\0z=2\0", "a=1\0COPYCMD=/Y\0z=2\0\0"s},
    {"EmptyValueReplaced", "COPYCMD=\0", "COPYCMD=/Y\0\0"s},
    {"ReplacedWhereItStandsInAnUnsortedBlock", "zz=1\0COPYCMD=/-Y\0aa=2\0",
     "zz=1\0COPYCMD=/Y\0aa=2\0\0"s},
    {"FurtherEntriesOfTheNameDropped", "COPYCMD=/-Y\0b=1\0copycmd=/-Y\0", "COPYCMD=/Y\0b=1\0\0"s},
    {"AddedAtTheEndAfterEveryName", "A=1\0B=2\0", "A=1\0B=2\0COPYCMD=/Y\0\0"s},
    {"AddedFirstBeforeEveryName", "x=1\0y=2\0", "COPYCMD=/Y\0x=1\0y=2\0\0"s},
    // Windows compares names in upper case, so "_" (after the letters) sorts after "C".
    {"NamesComparedInUpperCase", "copya=1\0copy_x=2\0", "copya=1\0COPYCMD=/Y\0copy_x=2\0\0"s},
    {"ShorterNameSortsFirst", "COPY=1\0COPYCMD1=2\0", "COPY=1\0COPYCMD=/Y\0COPYCMD1=2\0\0"s},
    {"LongerNameIsNotCopyCommand", "COPYCMDX=/-Y\0", "COPYCMD=/Y\0COPYCMDX=/-Y\0\0"s},
    {"ValueNamingCopyCommandIsNotOne", "X=COPYCMD=/-Y\0", "COPYCMD=/Y\0X=COPYCMD=/-Y\0\0"s},
    {"DriveEntriesSortBeforeLetters", "=C:=C:\\\0=D:=D:\\\0",
     "=C:=C:\\\0=D:=D:\\\0COPYCMD=/Y\0\0"s},
    {"SpellingAndBytesOfOtherEntriesKept", "Path=C:\\Bin\0\xE4x=\xE4\0",
     "COPYCMD=/Y\0Path=C:\\Bin\0\xE4x=\xE4\0\0"s},
    {"EmptyEnvironment", "\0", "COPYCMD=/Y\0\0"s},
};

INSTANTIATE_TEST_SUITE_P(Rows, InterpreterEnvironmentTest,
                         testing::ValuesIn(kChildEnvironmentCases),
                         ::kvasdorn::testing_support::RowName());

TEST(InterpreterEnvironment, WithoutStringsHoldsCopyCommandAlone) {
  EXPECT_EQ(InterpreterEnvironment(nullptr), "COPYCMD=/Y\0\0"s);
}

}  // namespace
}  // namespace kvasdorn::dos::windows
