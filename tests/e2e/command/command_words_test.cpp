// The word splitter and COPY's switches, end to end: the ways of writing a COPY line
// that copy the same file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

struct AcceptedRow {
  const char* name;
  std::string line;
  std::string destination;  // the host name the copy must arrive under
};

class AcceptedLines : public KvasdornCommand, public ::testing::WithParamInterface<AcceptedRow> {};

TEST_P(AcceptedLines, CopyTheSourceToTheDestination) {
  WriteFile(dir_ / "CHAIN.OUT", "bytes");
  ExpectCopied(Line(GetParam().line));
  EXPECT_EQ(ListDirectory(dir_.path()),
            (std::vector<std::string>{"CHAIN.OUT", GetParam().destination}));
  EXPECT_EQ(ReadFile(dir_ / GetParam().destination), "bytes");
}

const AcceptedRow kAcceptedRows[] = {
    {"SwitchA", "COPY /A CHAIN.OUT NEW", "NEW"},
    {"SwitchB", "COPY CHAIN.OUT /B NEW", "NEW"},
    {"SwitchV", "COPY CHAIN.OUT NEW /V", "NEW"},
    {"SwitchY", "COPY CHAIN.OUT NEW /Y", "NEW"},
    {"SwitchMinusY", "COPY CHAIN.OUT NEW /-Y", "NEW"},
    {"SwitchesInLowerCase", "copy /a /b /v /y /-y chain.out new", "NEW"},
    {"SwitchAttachedToCommand", "COPY/B CHAIN.OUT NEW", "NEW"},
    {"SwitchAttachedToName", "COPY CHAIN.OUT/Y NEW/B", "NEW"},
    {"SwitchesRunTogether", "COPY CHAIN.OUT NEW/A/B", "NEW"},
    {"CommandInMixedCase", "CoPy CHAIN.OUT NEW", "NEW"},
    {"QuotedNames", "COPY \"CHAIN.OUT\" \"NEW\"", "NEW"},
    {"QuotesGroupBlanks", "COPY CHAIN.OUT \"my new.txt\"", "MY NEW.TXT"},
    {"QuotesInsideAWordAreRemoved", "COPY CHAIN.OUT ne\"w x\"y", "NEW XY"},
    {"UnclosedQuoteRunsToTheEnd", "COPY CHAIN.OUT \"new file", "NEW FILE"},
    {"CommasSeparate", "COPY,CHAIN.OUT,NEW", "NEW"},
    {"SemicolonsSeparate", "COPY;CHAIN.OUT;NEW", "NEW"},
    {"EqualsSeparates", "COPY CHAIN.OUT=NEW", "NEW"},
    {"TabsSeparate", "COPY\tCHAIN.OUT\tNEW", "NEW"},
    {"OtherControlCharactersSeparate",
     "COPY\x01"
     "CHAIN.OUT\x1FNEW",
     "NEW"},
    {"RunsOfSeparators", "  COPY ,; CHAIN.OUT == NEW  ", "NEW"},
    {"DriveAndBlankExtension", "COPY C:CHAIN.OUT C:NEW.", "NEW"},
};

INSTANTIATE_TEST_SUITE_P(Rows, AcceptedLines, ::testing::ValuesIn(kAcceptedRows),
                         ::kvasdorn::testing_support::RowName());

// Inside quotes a "/" begins no switch; the name mapping then reads it as DOS does, as a
// separator.
TEST_F(KvasdornCommand, QuotedSlashIsNoSwitch) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "CHAIN.OUT", "bytes");
  ExpectCopied(Line("COPY CHAIN.OUT \"zelk/y\""));
  EXPECT_EQ(ReadFile(dir_ / "ZELK/Y"), "bytes");
}

}  // namespace
}  // namespace kvasdorn::e2e
