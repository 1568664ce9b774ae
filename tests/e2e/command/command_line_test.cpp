// kvasdorn-command's own command line, end to end: the /C it wants, the text after it
// joined, the --help and --version answers, and the commands it does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// An empty list adds nothing to argv, so the binary runs with its own path alone. The usage goes
// to standard error here, while --help sends its text to standard output with status 0.
TEST_F(KvasdornCommand, WithoutArgumentsPrintsUsageToStandardError) {
  const RunResult result = Command({});
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "Usage: kvasdorn-command /C COMMAND\n");
  EXPECT_EQ(result.exit_status, 1);
}

// CHAIN.OUT exists so that the words would make a good COPY if they were run; only the absence of
// NEW shows that without /C they are not.
TEST_F(KvasdornCommand, WithoutSlashCPrintsUsage) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  const RunResult result = Command({"COPY", "CHAIN.OUT", "NEW"});
  EXPECT_EQ(result.standard_error, "Usage: kvasdorn-command /C COMMAND\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_FALSE(FileExists(dir_ / "NEW"));
}

TEST_F(KvasdornCommand, SlashCInLowerCase) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectCopied(Command({"/c", "COPY CHAIN.OUT NEW"}));
  EXPECT_EQ(ReadFile(dir_ / "NEW"), "x");
}

TEST_F(KvasdornCommand, TextInSeveralArgumentsIsJoinedByBlanks) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectCopied(Command({"/C", "COPY", "CHAIN.OUT", "NEW"}));
  EXPECT_EQ(ReadFile(dir_ / "NEW"), "x");
}

// Each of the last two arguments holds one half of a quote pair. Joined they read "a b" inside
// quotes, one name, which arrives as A B; splitting each argument on its own would lose that
// blank.
TEST_F(KvasdornCommand, QuotedArgumentsJoinedKeepTheirBlanks) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  ExpectCopied(Command({"/C", "COPY", "CHAIN.OUT", "\"a", "b\""}));
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"A B", "CHAIN.OUT"}));
}

// A bare /C is a valid, empty command line: status 0 and no output, unlike the missing /C above,
// which is a usage error.
TEST_F(KvasdornCommand, EmptyLineDoesNothing) {
  const RunResult result = Command({"/C"});
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(KvasdornCommand, HelpAnswersOnStandardOutput) {
  const RunResult result = Command({"--help"});
  // Only the first line, the mention of COPY and the last line are pinned, so the help between
  // them can grow without touching this test.
  EXPECT_TRUE(result.standard_output.starts_with("Usage: kvasdorn-command /C COMMAND\n"))
      << result.standard_output;
  EXPECT_NE(result.standard_output.find("COPY SOURCE"), std::string::npos);
  EXPECT_TRUE(result.standard_output.ends_with("\nThe manual: man kvasdorn-command\n"));
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(KvasdornCommand, VersionIsTheProjectsVersion) {
  const RunResult result = Command({"--version"});
  // KVASDORN_VERSION is pasted between the neighbouring literals at compile time, so it must be
  // defined as a string literal.
  EXPECT_EQ(result.standard_output, "kvasdorn-command " KVASDORN_VERSION "\n");
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(result.exit_status, 0);
}

// Only the query alone, spelled exactly, is answered; anything else wants its /C.
struct NotAQueryRow {
  const char* name;
  std::vector<std::string> arguments;
};

class NotAQuery : public KvasdornCommand, public ::testing::WithParamInterface<NotAQueryRow> {};

TEST_P(NotAQuery, PrintsTheUsage) {
  const RunResult result = Command(GetParam().arguments);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "Usage: kvasdorn-command /C COMMAND\n");
  EXPECT_EQ(result.exit_status, 1);
}

// The blank after --version is part of the argument itself, so a comparison that trims or matches
// only a prefix would fail here.
const NotAQueryRow kNotAQueryRows[] = {
    {"HelpAndMore", {"--help", "x"}},
    {"HelpInUpperCase", {"--HELP"}},
    {"VersionWithTrailingBlank", {"--version "}},
};

INSTANTIATE_TEST_SUITE_P(Rows, NotAQuery, ::testing::ValuesIn(kNotAQueryRows),
                         ::kvasdorn::testing_support::RowName());

struct UnknownRow {
  const char* name;
  std::string line;
};

class UnknownCommands : public KvasdornCommand, public ::testing::WithParamInterface<UnknownRow> {};

// The message goes to standard output only, with no "file(s) copied" line and nothing on standard
// error, so ExpectFailure does not fit these rows.
TEST_P(UnknownCommands, AreBadCommandOrFileName) {
  WriteFile(dir_ / "CHAIN.OUT", "x");
  const RunResult result = Line(GetParam().line);
  EXPECT_EQ(result.standard_output, "Bad command or file name\n");
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"CHAIN.OUT"});
}

// COPYX shows that beginning with COPY is not enough, and the last row that a switch cannot stand
// before the command. The del row names the existing CHAIN.OUT, so the directory listing would
// reveal a deletion.
const UnknownRow kUnknownRows[] = {
    {"OtherCommand", "DIR"},
    {"LongerWord", "COPYX CHAIN.OUT NEW"},
    {"OtherCommandInLowerCase", "del chain.out"},
    {"SwitchFirst", "/Y COPY CHAIN.OUT NEW"},
};

INSTANTIATE_TEST_SUITE_P(Rows, UnknownCommands, ::testing::ValuesIn(kUnknownRows),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::e2e
