// Console messages on both routes and the screen's drawing rules.
#include "process/console.h"

#include <gtest/gtest.h>

#include "process/termination.h"
#include "sim/simulated_pc.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using sim::Service;

// Runs ShowText inside a simulated program and checks where the text ends up. Show makes one whole
// run: TakeConsoleMemory before the first text, StopProgram after the last; the tests then read
// the simulated PC. A plain SimulatedPc gets the messages as writes on standard output, while the
// ConsoleScreenTest fixture makes that handle the console, so the same calls draw on the screen. A
// fatal report prints kHere as offset 0024.
constexpr RequestLocation kHere{0x0024};

// Shows `texts` one after the other, each with its line end, then stops.
int Show(sim::SimulatedPc& pc, const std::vector<std::string>& texts, bool line_end = true) {
  // The exit status comes back: 0 after StopProgram here, 99 when ShowText itself ends the run and
  // StopProgram is not reached.
  return pc.Run([&](ProcessState& process) {
    TakeConsoleMemory(process, kHere);
    for (const std::string& text : texts) ShowText(process, text, line_end, kHere);
    StopProgram(process, kHere);
  });
}

TEST(ConsoleStandardOutputTest, OneWriteWithLineEnd) {
  sim::SimulatedPc pc;
  EXPECT_EQ(Show(pc, {"Reached end of Chain.txt.", " You need a newer version of ZELK"}), 0);
  EXPECT_EQ(pc.Output(dos::kStandardOutput),
            "Reached end of Chain.txt.\r\n You need a newer version of ZELK\r\n");
  // Text and line end go out in a single write: 25 characters and CR LF make 27 bytes, 33 and CR
  // LF make 35.
  const std::vector<sim::Call> writes = pc.CallsOf(Service::WriteFile);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].bytes.size(), 27u);
  EXPECT_EQ(writes[1].bytes.size(), 35u);
  EXPECT_EQ(pc.CallsOf(Service::CheckInputStatus).size(), 2u);
}

TEST(ConsoleStandardOutputTest, EmptyTextGivesOnlyLineEnd) {
  sim::SimulatedPc pc;
  Show(pc, {""});
  EXPECT_EQ(pc.Output(dos::kStandardOutput), "\r\n");
}

TEST(ConsoleStandardOutputTest, FailedWriteIsIgnored) {
  sim::SimulatedPc pc;
  // The last true keeps the fault on for later writes, so "two" fails like "one"; both are still
  // tried.
  pc.AddFault({Service::WriteFile, 1, dos::kWriteProtected, true});
  EXPECT_EQ(Show(pc, {"one", "two"}), 0);
  EXPECT_EQ(pc.CallsOf(Service::WriteFile).size(), 2u);
  EXPECT_EQ(pc.Output(dos::kStandardError), "");
}

TEST(ConsoleStandardOutputTest, CharacterDeviceThatIsNotConsoleIsRedirected) {
  sim::SimulatedPc pc;
  pc.SetDeviceWord(dos::kStandardOutput, 0x8084);  // NUL: a character device, not stdout
  Show(pc, {"x"});
  EXPECT_EQ(pc.Output(dos::kStandardOutput), "x\r\n");
  // Being a character device is not enough to choose the screen, so its memory is not even looked
  // for.
  EXPECT_TRUE(pc.CallsOf(Service::LocateScreenMemory).empty());
}

class ConsoleScreenTest : public testing::Test {
 protected:
  ConsoleScreenTest() {
    pc_.SetDeviceWord(dos::kStandardOutput, sim::kConsoleDeviceWord);
    // 0x1E differs from the 0x07 of untouched cells, which lets a test tell drawn cells from the
    // rest.
    pc_.Screen().SetConsoleAttribute(0x1E);
  }
  sim::SimulatedPc pc_;
};

TEST_F(ConsoleScreenTest, DrawsAtCursorWithConsoleAttribute) {
  pc_.Screen().SetCursor({3, 5});
  EXPECT_EQ(Show(pc_, {"Hello"}), 0);
  EXPECT_EQ(pc_.Output(dos::kStandardOutput), "") << "nothing goes to standard output";
  // Columns 0 to 4 stay blank and "Hello" fills 5 to 9; the line end then takes the cursor to
  // column 0 of row 4.
  EXPECT_EQ(pc_.Screen().Row(3).substr(0, 12), "     Hello  ");
  EXPECT_EQ(pc_.Screen().Cell(3, 5).attribute, 0x1E);
  EXPECT_EQ(pc_.Screen().Cell(3, 4).attribute, 0x07) << "cells outside the text keep theirs";
  EXPECT_EQ(pc_.Screen().Cursor(), (dos::CursorPosition{4, 0}));
}

TEST_F(ConsoleScreenTest, WithoutLineEndCursorStaysBehindText) {
  Show(pc_, {"abc"}, false);
  EXPECT_EQ(pc_.Screen().Cursor(), (dos::CursorPosition{0, 3}));
}

TEST_F(ConsoleScreenTest, LineFeedOnBottomRowScrollsOneRow) {
  pc_.Screen().Cell(0, 0).character = 'T';
  pc_.Screen().Cell(1, 0).character = 'U';
  pc_.Screen().SetCursor({24, 0});
  Show(pc_, {"last"});
  // The text is drawn on row 24, then its line feed moves all rows up: 'T' is lost, 'U' goes from
  // row 1 to row 0, "last" ends on row 23 and the cursor stays on row 24.
  EXPECT_EQ(pc_.Screen().Row(0)[0], 'U');
  EXPECT_EQ(pc_.Screen().Row(23).substr(0, 5), "last ");
  EXPECT_EQ(pc_.Screen().Row(24), std::string(80, ' '));
  EXPECT_EQ(pc_.Screen().Cell(24, 0).attribute, 0x1E) << "new rows are blank in the attribute";
  EXPECT_EQ(pc_.Screen().Cursor(), (dos::CursorPosition{24, 0}));
}

TEST_F(ConsoleScreenTest, WrapsAtTheEndOfANarrowRow) {
  pc_.Screen().SetMode(1, 40);
  const std::string usage = "Invalid Paramater, systax is:  KVASDORN \\ZELK\\ ";
  Show(pc_, {usage});
  // The text has 47 characters: 40 fill row 0, 7 go to row 1, and the line end moves on to row 2.
  EXPECT_EQ(pc_.Screen().Row(0), usage.substr(0, 40));
  EXPECT_EQ(pc_.Screen().Row(1).substr(0, 7), usage.substr(40));
  EXPECT_EQ(pc_.Screen().Cursor(), (dos::CursorPosition{2, 0}));
}

TEST_F(ConsoleScreenTest, RunPastLastCellScrollsFirst) {
  pc_.Screen().SetCursor({24, 78});
  Show(pc_, {"ABCD"}, false);
  // "AB" fills columns 78 and 79 of row 24; the scroll lifts it to row 23 before "CD" is drawn at
  // the start of the new bottom row.
  EXPECT_EQ(pc_.Screen().Row(23).substr(78), "AB");
  EXPECT_EQ(pc_.Screen().Row(24).substr(0, 3), "CD ");
  EXPECT_EQ(pc_.Screen().Cursor(), (dos::CursorPosition{24, 2}));
}

TEST_F(ConsoleScreenTest, RouteIsDecidedOnceAtFirstMessage) {
  pc_.Run([&](ProcessState& process) {
    TakeConsoleMemory(process, kHere);
    ShowText(process, "one", true, kHere);
    // The handle now looks like a redirected file, yet "two" still lands on the screen: the device
    // is asked about once, at "one".
    pc_.SetDeviceWord(dos::kStandardOutput, sim::kRedirectedFileWord);
    ShowText(process, "two", true, kHere);
    StopProgram(process, kHere);
  });
  EXPECT_EQ(pc_.Output(dos::kStandardOutput), "");
  EXPECT_EQ(pc_.Screen().Row(1).substr(0, 3), "two");
  EXPECT_EQ(pc_.CallsOf(Service::GetDeviceInformation).size(), 1u);
}

TEST_F(ConsoleScreenTest, GraphicsModeDrawsThroughBios) {
  pc_.Screen().SetMode(0x13, 40);
  pc_.Screen().SetCursor({24, 0});
  Show(pc_, {"hi"});
  EXPECT_TRUE(pc_.CallsOf(Service::LocateScreenMemory).empty());
  // One BIOS call for each of the two characters, and one scroll for the line feed on the bottom
  // row.
  EXPECT_EQ(pc_.CallsOf(Service::WriteCharacters).size(), 2u);
  EXPECT_EQ(pc_.CallsOf(Service::ScrollUp).size(), 1u);
  EXPECT_EQ(pc_.Screen().Row(23).substr(0, 3), "hi ");
  EXPECT_EQ(pc_.Screen().Cell(23, 0).attribute, 0x07) << "the BIOS draws in light grey";
  EXPECT_EQ(pc_.Screen().Cursor(), (dos::CursorPosition{24, 0}));
}

TEST_F(ConsoleScreenTest, TerminalHostGetsTheBytesAsTheyAre) {
  // The device word still says console; the terminal host alone turns the message back to standard
  // output.
  pc_.Screen().SetTerminal(true);
  Show(pc_, {"hi"});
  EXPECT_EQ(pc_.Output(dos::kStandardOutput), "hi\r\n");
  EXPECT_TRUE(pc_.CallsOf(Service::LocateScreenMemory).empty());
}

TEST_F(ConsoleScreenTest, IncompatibleDisplayIsBlankedAndFatal) {
  // Fills the screen with something visible, so that blank rows afterwards prove it was cleared.
  pc_.Screen().Fill('X', 0x4F);
  pc_.Screen().SetCompatible(false);
  EXPECT_EQ(Show(pc_, {"never shown"}), 99);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(pc_.Screen().Row(row), std::string(80, ' '));
  EXPECT_EQ(pc_.Output(dos::kStandardError),
            "\r\n\nQV: IBM compatibility required\r\n"
            "Error detected at offset 0024 in segment 00 of program KVASDORN\r\n");
  EXPECT_EQ(pc_.LiveMemoryBlocks(), 0u);
}

// An EGA or VGA with an 8x8 font has 43 or 50 rows: a message goes where the cursor is and
// the whole screen scrolls, as on 25 rows.
struct TallScreenCase {
  const char* name;
  std::uint8_t rows;
  std::uint8_t cursor_row;
};

class TallScreenTest : public ConsoleScreenTest,
                       public testing::WithParamInterface<TallScreenCase> {};

TEST_P(TallScreenTest, MessageAtTheCursorWholeScreenScrolls) {
  const std::uint8_t rows = GetParam().rows;
  const std::uint8_t bottom = static_cast<std::uint8_t>(rows - 1);
  pc_.Screen().SetMode(3, 80, 0x07, rows);
  pc_.Screen().Cell(0, 0).character = 'T';
  pc_.Screen().Cell(1, 0).character = 'U';
  pc_.Screen().Cell(bottom, 0).character = 'B';
  pc_.Screen().SetCursor({GetParam().cursor_row, 0});
  const std::string usage = "Invalid Paramater, systax is:  KVASDORN \\ZELK\\ ";
  Show(pc_, {usage});
  // The 47 characters fit on one row of 80, so only the line feed can scroll. With 50 rows and the
  // cursor on 49, the text ends on row 48 and the cursor on 49; from row 45 nothing scrolls and
  // the cursor goes to 46.
  const bool scrolled = GetParam().cursor_row == bottom;
  const int drawn_on = scrolled ? bottom - 1 : GetParam().cursor_row;
  EXPECT_EQ(pc_.Screen().Row(drawn_on).substr(0, usage.size()), usage);
  EXPECT_EQ(pc_.Screen().Cursor(),
            (dos::CursorPosition{static_cast<std::uint8_t>(drawn_on + 1), 0}));
  EXPECT_EQ(pc_.Screen().Row(0)[0], scrolled ? 'U' : 'T');
  if (scrolled) {
    EXPECT_EQ(pc_.Screen().Row(bottom), std::string(80, ' '));
  } else {
    EXPECT_EQ(pc_.Screen().Row(bottom)[0], 'B') << "the bottom row is left alone";
  }
}

// Row 24 of 50 would scroll if the code took 25 rows for granted, and row 45 would lie off such a
// screen; the other two start on the real bottom row.
INSTANTIATE_TEST_SUITE_P(Screens, TallScreenTest,
                         testing::Values(TallScreenCase{"FiftyRowsCursorOnRow45", 50, 45},
                                         TallScreenCase{"FiftyRowsCursorOnRow24", 50, 24},
                                         TallScreenCase{"FiftyRowsCursorAtTheBottom", 50, 49},
                                         TallScreenCase{"FortyThreeRowsCursorAtTheBottom", 43, 42}),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn
