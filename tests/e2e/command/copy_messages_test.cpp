// COPY's refusals, end to end: each line that must fail prints its cause on both streams
// and changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// The message repeats chain.OUT exactly as typed, not in the upper case that new files get. The
// existing destination must survive, so it may not be emptied before the source is found.
TEST_F(KvasdornCommand, MissingSourceNamesItAsWrittenAndLeavesDestination) {
  WriteFile(dir_ / "CHAIN.TXT", "door");
  ExpectFailure(Line("COPY chain.OUT CHAIN.TXT"), "File not found - chain.OUT");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "door");
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"CHAIN.TXT"});
}

// The message is the cause alone, without a line end: ExpectFailure adds that, and the line saying
// no file was copied.
struct FailureRow {
  const char* name;
  std::string line;
  std::string message;
};

class CopyFailures : public KvasdornCommand, public ::testing::WithParamInterface<FailureRow> {
 protected:
  // ZELK/CHAIN.OUT is a directory on purpose: copying CHAIN.OUT into ZELK then meets a directory
  // where the file should go. The two files hold different contents, so a copy in either direction
  // would show.
  void SetUp() override {
    MakeDirectory(dir_ / "ZELK");
    MakeDirectory(dir_ / "ZELK/CHAIN.OUT");
    WriteFile(dir_ / "CHAIN.OUT", "new");
    WriteFile(dir_ / "CHAIN.TXT", "door");
  }
};

TEST_P(CopyFailures, PrintTheCauseAndChangeNothing) {
  ExpectFailure(Line(GetParam().line), GetParam().message);
  // Both levels are listed, so a stray NEW or THIRD, or a leftover temporary file in ZELK, fails
  // the row as surely as changed contents do.
  EXPECT_EQ(ListDirectory(dir_.path()),
            (std::vector<std::string>{"CHAIN.OUT", "CHAIN.TXT", "ZELK"}));
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.OUT"});
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "door");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.OUT"), "new");
}

// Some rows break two rules and so fix which is reported: "COPY A B C /Q" has too many names, but
// the switch is named. Names in messages keep the typed spelling, even when completed: "COPY
// chain.out zelk" is refused as zelk\chain.out. Backslashes are doubled for C++, so the row with
// an empty component really passes ZELK\\X, with two of them.
const FailureRow kFailureRows[] = {
    {"NoNames", "COPY", "Required parameter missing"},
    {"OnlySwitches", "COPY /B /Y", "Required parameter missing"},
    {"ThreeNames", "COPY CHAIN.OUT CHAIN.TXT THIRD", "Too many parameters"},
    {"UnknownSwitch", "COPY CHAIN.OUT CHAIN.TXT /Z", "Invalid switch - /Z"},
    {"UnknownSwitchKeepsItsSpelling", "COPY /bx CHAIN.OUT CHAIN.TXT", "Invalid switch - /bx"},
    {"UnknownSwitchBeforeTooManyNames", "COPY A B C /Q", "Invalid switch - /Q"},
    {"Wildcard", "COPY *.OUT CHAIN.TXT", "Invalid parameter"},
    {"Concatenation", "COPY CHAIN.OUT+CHAIN.TXT NEW", "Invalid parameter"},
    {"EmptyQuotedName", "COPY \"\" CHAIN.TXT", "Invalid parameter"},
    {"MissingSource", "COPY NONE.TXT CHAIN.TXT", "File not found - NONE.TXT"},
    {"SourceInMissingDirectory", "COPY NODIR\\CHAIN.OUT CHAIN.TXT",
     "Path not found - NODIR\\CHAIN.OUT"},
    {"SourceOnOtherDrive", "COPY D:CHAIN.OUT CHAIN.TXT", "Path not found - D:CHAIN.OUT"},
    {"SourceIsDirectory", "COPY ZELK CHAIN.TXT", "Access denied - ZELK"},
    {"DestinationInMissingDirectory", "COPY CHAIN.OUT NODIR\\CHAIN.TXT",
     "Path not found - NODIR\\CHAIN.TXT"},
    {"DestinationOnOtherDrive", "COPY CHAIN.OUT A:\\CHAIN.TXT", "Path not found - A:\\CHAIN.TXT"},
    {"DestinationWithEmptyComponent", "COPY CHAIN.OUT ZELK\\\\X", "Path not found - ZELK\\\\X"},
    {"DestinationNameIsADirectory", "COPY CHAIN.OUT ZELK\\", "Access denied - ZELK\\CHAIN.OUT"},
    {"DestinationInAbsentDirectoryAsWritten", "COPY CHAIN.OUT \\SRV\\ZELK\\CHAIN.TXT",
     "Path not found - \\SRV\\ZELK\\CHAIN.TXT"},
    {"DirectoryAsWrittenWithTheSourcesName", "COPY chain.out zelk",
     "Access denied - zelk\\chain.out"},
    {"SourceOntoItselfInUpperCase", "COPY chain.txt CHAIN.TXT",
     "File cannot be copied onto itself"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CopyFailures, ::testing::ValuesIn(kFailureRows),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::e2e
