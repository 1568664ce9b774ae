// DOS's environment block from Windows' environment strings.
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

}  // namespace
}  // namespace kvasdorn::dos::windows
