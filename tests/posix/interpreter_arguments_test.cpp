// The argument vector a child interpreter gets from a DOS command tail.
#include "dos/posix/interpreter_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/row_name.h"

namespace kvasdorn::dos::posix {
namespace {

using testing_support::PrintTo;

std::vector<std::uint8_t> Tail(const std::string& body) {
  std::vector<std::uint8_t> tail{static_cast<std::uint8_t>(body.size())};
  tail.insert(tail.end(), body.begin(), body.end());
  tail.push_back(0x0D);
  return tail;
}

struct ArgumentsRow {
  const char* name;
  std::vector<std::uint8_t> tail;
  std::vector<std::string> arguments;
};

class InterpreterArgumentsTable : public ::testing::TestWithParam<ArgumentsRow> {};

TEST_P(InterpreterArgumentsTable, PathSlashCAndTheTextAsOneArgument) {
  EXPECT_EQ(InterpreterArguments("/bin/kc", GetParam().tail), GetParam().arguments);
}

const ArgumentsRow kArgumentRows[] = {
    {"ProgramCommand",
     Tail("/C COPY CHAIN.OUT \\ZELK\\CHAIN.TXT"),
     {"/bin/kc", "/C", "COPY CHAIN.OUT \\ZELK\\CHAIN.TXT"}},
    {"EmptyTailGivesNoText", {0x00, 0x0D}, {"/bin/kc", "/C"}},
    {"PresentButEmptyTextIsAnEmptyArgument", Tail("/C "), {"/bin/kc", "/C", ""}},
    {"BlanksAndBytesPassUnchanged",
     Tail("/C  copy\t\"a b\"  \xFF "),
     {"/bin/kc", "/C", " copy\t\"a b\"  \xFF "}},
    {"TextEndsAtTheCr", {5, '/', 'C', ' ', 'A', 0x0D, 'B'}, {"/bin/kc", "/C", "A"}},
    {"TextEndsAtTheCount", {4, '/', 'C', ' ', 'A', 'B', 0x0D}, {"/bin/kc", "/C", "A"}},
    {"CountBeyondTheTailStopsAtItsEnd", {9, '/', 'C', ' ', 'A'}, {"/bin/kc", "/C", "A"}},
    {"TailWithoutSlashCPassesWhole", Tail("COPY A B"), {"/bin/kc", "/C", "COPY A B"}},
    {"NoTailAtAll", {}, {"/bin/kc", "/C"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, InterpreterArgumentsTable, ::testing::ValuesIn(kArgumentRows),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::dos::posix
