// The command tail and environment block a POSIX process gets, in DOS's formats.
#include "dos/posix/tail_and_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/row_name.h"

namespace kvasdorn::dos::posix {
namespace {

using testing_support::PrintTo;

std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

struct TailRow {
  const char* name;
  std::vector<std::string> arguments;
  std::string tail;  // CR included
};

class CommandTailTable : public ::testing::TestWithParam<TailRow> {};

TEST_P(CommandTailTable, BlankBeforeEachArgumentThenCr) {
  EXPECT_EQ(AsText(CommandTailFromArguments(GetParam().arguments)), GetParam().tail);
}

const TailRow kTailRows[] = {
    {"NoArgumentsGiveEmptyTail", {}, "\r"},
    {"OneArgument", {"\\ZELK\\"}, " \\ZELK\\\r"},
    {"SeveralArgumentsInOrder", {"D:", "\\ZELK\\"}, " D: \\ZELK\\\r"},
    {"FirstArgumentOfSlashAndLettersGetsNoBlank", {"/St", "\\ZELK\\"}, "/St \\ZELK\\\r"},
    {"OptionGroupAlone", {"/L"}, "/L\r"},
    {"SlashAloneIsNoOptionGroup", {"/", "\\ZELK\\"}, " / \\ZELK\\\r"},
    {"SlashAndDigitIsNoOptionGroup", {"/9", "\\ZELK\\"}, " /9 \\ZELK\\\r"},
    {"SlashLettersAndMoreIsNoOptionGroup", {"/ST\\ZELK\\"}, " /ST\\ZELK\\\r"},
    {"SlashLettersAndBlankIsNoOptionGroup", {"/ST "}, " /ST \r"},
    {"OnlyTheFirstArgumentCanBeAnOptionGroup", {"\\ZELK\\", "/S"}, " \\ZELK\\ /S\r"},
    {"OptionGroupAfterAnEmptyArgumentGetsItsBlank", {"", "/S"}, "  /S\r"},
    {"EmptyArgumentStillGetsItsBlank", {""}, " \r"},
    {"BlanksInsideAnArgumentPass", {"  \\ZELK\\  "}, "   \\ZELK\\  \r"},
    {"BytesPassUnchanged", {"\t\xFF\x01"}, " \t\xFF\x01\r"},
    {"CutAt126Characters", {std::string(200, 'x')}, " " + std::string(125, 'x') + "\r"},
    {"ExactlyFitting126", {std::string(125, 'x')}, " " + std::string(125, 'x') + "\r"},
    {"CutInsideALaterArgument",
     {std::string(120, 'a'), "bcdefghij"},
     " " + std::string(120, 'a') + " bcde\r"},
    {"CutAtTheBlankOfTheNextArgument",
     {std::string(125, 'a'), "b"},
     " " + std::string(125, 'a') + "\r"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CommandTailTable, ::testing::ValuesIn(kTailRows),
                         ::kvasdorn::testing_support::RowName());

TEST(EnvironmentBlock, EntriesEachEndedByZeroThenEmptyEntry) {
  const char* const entries[] = {"COMSPEC=/bin/kvasdorn-command", "PATH=/bin"};
  EXPECT_EQ(AsText(BuildEnvironmentBlock(entries)),
            std::string("COMSPEC=/bin/kvasdorn-command\0PATH=/bin\0\0", 41));
}

TEST(EnvironmentBlock, NoEntriesIsTheEndingEntryAlone) {
  EXPECT_EQ(AsText(BuildEnvironmentBlock({})), std::string("\0", 1));
}

TEST(EnvironmentBlock, EntriesKeepTheirSpellingAndOrder) {
  const char* const entries[] = {"comspec=lower", "COMSPEC=first", "COMSPEC=second"};
  EXPECT_EQ(AsText(BuildEnvironmentBlock(entries)),
            std::string("comspec=lower\0COMSPEC=first\0COMSPEC=second\0\0", 44));
}

}  // namespace
}  // namespace kvasdorn::dos::posix
