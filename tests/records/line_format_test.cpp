// The line format on its own: bytes in and records out, records in and bytes out, and
// the round trip between the two.
#include "records/line_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// Text beyond kRecordLength is cut and shorter text is filled with blanks, so expected lines can
// be written without their padding.
LineRecord Padded(std::string_view text) {
  LineRecord record;
  record.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), kRecordLength), record.begin());
  return record;
}

// Gives the whole record, padding included, so a comparison also covers the columns past the text.
std::string AsText(const LineRecord& record) { return {record.begin(), record.end()}; }

// A view and not a copy: the text must stay alive and unchanged for as long as a source reads from
// the span.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every line a reader delivers from `bytes` until the end of the file.
template <LineEnds kEnds = LineEnds::Dos>
std::vector<std::string> ReadAll(std::string_view bytes, std::size_t* taken = nullptr) {
  SpanSource source(Bytes(bytes));
  std::vector<std::string> lines;
  // Starts with text in it, so that columns a line fails to blank would show up in the result.
  LineRecord record = Padded("untouched");
  while (ReadLine<kEnds>(source, record) == LineResult::Line) lines.push_back(AsText(record));
  // Read after the loop has met the end of the file, so the count also shows whether the end mark
  // was taken.
  if (taken != nullptr) *taken = source.Taken();
  return lines;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // before padding
};

class ReadLineTest : public ::testing::TestWithParam<ReadCase> {};

// The loop in ReadAll stops at the first result that is not a line, so comparing the whole list
// also catches an extra empty line after a final line end.
TEST_P(ReadLineTest, GivesTheLinesThenEndOfFile) {
  const ReadCase& row = GetParam();
  std::vector<std::string> expected;
  for (const std::string& line : row.lines) expected.push_back(AsText(Padded(line)));
  EXPECT_EQ(ReadAll(row.bytes), expected);
}

// The writer is handed only the columns the line reached: past them the record must hold
// padding alone, so that the line's bytes are those of the whole record. The length is
// carried from line to line, as a record file does, so each line blanks only what the
// one before it left: a short line after a long one must not keep the long one's tail.
TEST_P(ReadLineTest, LineLengthCoversEveryCharacter) {
  const ReadCase& row = GetParam();
  SpanSource source(Bytes(row.bytes));
  LineRecord record;
  // A filler other than the blank makes a column that the reader leaves alone visible, both in the
  // check of the rest and in the list of lines.
  record.fill('#');
  // The length goes in as well as out: going in, it tells how many columns may still hold old
  // text, and coming back, how far the new line reached. Starting at the full width makes the
  // first read blank the whole filler. A smaller start would claim that the columns past it are
  // blank already.
  std::size_t line_length = kRecordLength;  // nothing known of the record yet
  std::vector<std::string> lines;
  while (ReadLine(source, record, line_length) == LineResult::Line) {
    lines.push_back(AsText(record));
    // Has to stop the test, because the next line adds the length to an iterator and would run
    // past the record.
    ASSERT_LE(line_length, kRecordLength);
    const std::string rest(record.begin() + static_cast<std::ptrdiff_t>(line_length), record.end());
    EXPECT_EQ(rest, std::string(rest.size(), ' '));
    // Formats the same record once by its reached columns and once at full width. Trailing spaces
    // are dropped when writing, so the two must agree byte for byte.
    const LineBytes part = FormatLine(record, line_length, false);
    const LineBytes whole = FormatLine(record, kRecordLength, false);
    EXPECT_EQ(std::string(part.View().begin(), part.View().end()),
              std::string(whole.View().begin(), whole.View().end()));
  }
  std::vector<std::string> expected;
  for (const std::string& line : row.lines) expected.push_back(AsText(Padded(line)));
  EXPECT_EQ(lines, expected);
}

// The two halves differ so that the cut can be seen: 76 columns keep the 40 a's and 36 of the b's.
const std::string k80 = std::string(40, 'a') + std::string(40, 'b');
// From column 72 the next tab stop is 80, past the record, so a TAB there adds only the four
// blanks up to column 76 and the text after it is dropped.
const std::string k72(72, 'x');
const std::string k76(76, 'y');

// After a CR one LF or FF belongs to the line end, so a second CR or LF starts the next line. A
// TAB fills to the next multiple of eight: in A, TAB, B it stands in column 1 and gives seven
// blanks, and after 16 characters it gives a full eight. Literals are split after \x1A because a
// following B or C would be read as part of the hex escape, and rows with a zero byte state their
// length for the same reason that a bare literal would end there.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLineTest,
    ::testing::Values(
        ReadCase{"EmptyFileHasNoLine", "", {}}, ReadCase{"LastLineWithoutLineEnd", "ABC", {"ABC"}},
        ReadCase{"CrLfEndsLines", "one\r\ntwo\r\n", {"one", "two"}},
        ReadCase{"CrFfEndsLine", "one\r\ftwo", {"one", "two"}},
        ReadCase{"LoneCrEndsLine", "one\rtwo", {"one", "two"}},
        ReadCase{"LoneLfEndsNothing", "A\nB\r\n", {"A\nB"}},
        ReadCase{"LoneFfEndsNothing", "A\fB", {"A\fB"}},
        ReadCase{"OnlyOneLfBelongsToTheLineEnd", "A\r\n\nB", {"A", "\nB"}},
        ReadCase{"CrCrLfGivesAnEmptyLine", "A\r\r\n", {"A", ""}},
        ReadCase{"EndMarkAtLineStartEndsFile",
                 "A\r\n\x1A"
                 "B\r\n",
                 {"A"}},
        ReadCase{"EndMarkAtFileStart",
                 "\x1A"
                 "ABC",
                 {}},
        ReadCase{"EndMarkInLineEndsLineAndFile",
                 "AB\x1A"
                 "CD\r\n",
                 {"AB"}},
        ReadCase{"EndMarkAfterCrStaysForNextRead",
                 "AB\r\x1A"
                 "CD",
                 {"AB"}},
        ReadCase{"LongLineCutAt76", k80 + "\r\nnext", {k80.substr(0, 76), "next"}},
        ReadCase{"TabToNextMultipleOfEight", "A\tB", {"A       B"}},
        ReadCase{"TabAtColumnZero", "\tA", {"        A"}},
        ReadCase{"TabAtColumn72FillsRecord", k72 + "\tZ", {k72 + "    "}},
        ReadCase{"TabAfter76AddsNothing", k76 + "\tZ\r\nB", {k76, "B"}},
        ReadCase{
            "ZeroAndHighBytesKept", std::string("\0\x80\xFF", 3), {std::string("\0\x80\xFF", 3)}},
        ReadCase{"ControlBytesAmongLongTextKept",
                 std::string("abcdefg\x01hijklmn\fopq\nrstuvwxy\x7F\x1F\x9F\0z\r\n", 35),
                 {std::string("abcdefg\x01hijklmn\fopq\nrstuvwxy\x7F\x1F\x9F\0z", 33)}},
        ReadCase{"LineEndsFoundWithinLongRuns",
                 "abcdefghijklmnop\rqrstuvwxyz012345\tX\r\n",
                 {"abcdefghijklmnop", "qrstuvwxyz012345        X"}},
        // A TAB sends the line down the reader's slow path, which must keep the same
        // line ends and the same end mark as the line read in one step.
        ReadCase{"TabLineCrFfEndsLine", "A\tB\r\fC\r\n", {"A       B", "C"}},
        ReadCase{"TabLineLoneCrThenFf", "A\tB\r\f\fC", {"A       B", "\fC"}},
        ReadCase{"EndMarkInTabLineEndsLineAndFile",
                 "A\tB\x1A"
                 "JUNK\r\n",
                 {"A       B"}},
        ReadCase{"EndMarkAfterTabLineCrStaysForNextRead",
                 "A\tB\r\x1A"
                 "JUNK\r\n",
                 {"A       B"}},
        ReadCase{"ShortLinesAfterLongOnesKeepNoTail",
                 k76 + "\r\nAB\r\n" + std::string(20, 'c') + "\r\nD\tE\r\n\r\nF",
                 {k76, "AB", std::string(20, 'c'), "D       E", "", "F"}}),
    testing_support::RowName());

class ReadLineFeedLineTest : public ::testing::TestWithParam<ReadCase> {};

// Same check as for the DOS line ends, but with the reader that also ends a line at a lone LF.
TEST_P(ReadLineFeedLineTest, GivesTheLinesThenEndOfFile) {
  const ReadCase& row = GetParam();
  std::vector<std::string> expected;
  for (const std::string& line : row.lines) expected.push_back(AsText(Padded(line)));
  EXPECT_EQ(ReadAll<LineEnds::LineFeed>(row.bytes), expected);
}

// CR, CR LF and CR FF keep their meaning here, and a lone LF is added to them. The order matters:
// CR LF is one line end, but LF CR is two, since an LF takes no CR after it, so an empty line
// appears between A and B. In TabThenLf the blanks from the TAB equal the padding, which is why
// the expected line is just A.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLineFeedLineTest,
    ::testing::Values(ReadCase{"LoneLfEndsLine", "A\nB\n", {"A", "B"}},
                      ReadCase{"LastLineWithoutLineEnd", "A\nB", {"A", "B"}},
                      ReadCase{"CrLfIsStillOneLineEnd", "A\r\nB\r\n", {"A", "B"}},
                      ReadCase{"LoneCrStillEndsLine", "A\rB", {"A", "B"}},
                      ReadCase{"CrFfStillEndsLine", "A\r\fB", {"A", "B"}},
                      ReadCase{"MixedLineEnds", "A\nB\r\nC\n", {"A", "B", "C"}},
                      ReadCase{"LfLfGivesAnEmptyLine", "A\n\nB", {"A", "", "B"}},
                      ReadCase{"CrLfLfGivesAnEmptyLine", "A\r\n\nB", {"A", "", "B"}},
                      ReadCase{"LfCrGivesAnEmptyLine", "A\n\rB", {"A", "", "B"}},
                      ReadCase{"LoneFfEndsNothing", "A\fB\n", {"A\fB"}},
                      ReadCase{"TabThenLf", "A\t\nB", {"A", "B"}},
                      ReadCase{"TabLineThenEmptyLine", "A\tB\n\nC\n", {"A       B", "", "C"}},
                      ReadCase{"TabLineCrLfThenEmptyLine", "A\tB\r\n\nC\n", {"A       B", "", "C"}},
                      ReadCase{"LongLineCutAt76", k80 + "\nnext", {k80.substr(0, 76), "next"}},
                      ReadCase{"LfFoundWithinLongRuns",
                               "abcdefghijklmnop\nqrstuvwxyz0123456789\nA",
                               {"abcdefghijklmnop", "qrstuvwxyz0123456789", "A"}},
                      ReadCase{"EndMarkStillEndsFile",
                               "A\n\x1A"
                               "B\n",
                               {"A"}},
                      ReadCase{"EndMarkAfterLfStaysForNextRead",
                               "AB\n\x1A"
                               "CD",
                               {"AB"}}),
    testing_support::RowName());

// A caller has to go by the result and not by the record, which still holds the last line once the
// file has ended. Asking again must neither fail nor change that.
TEST(ReadLineEdgeTest, EndOfFileLeavesRecordAsItWas) {
  SpanSource source(Bytes("last\r\n"));
  LineRecord record = Padded("before");
  ASSERT_EQ(ReadLine(source, record), LineResult::Line);
  EXPECT_EQ(ReadLine(source, record), LineResult::EndOfFile);
  EXPECT_EQ(record, Padded("last"));
  EXPECT_EQ(ReadLine(source, record), LineResult::EndOfFile) << "and again, as often as asked";
}

TEST(ReadLineEdgeTest, BytesAfterTheEndMarkAreNeverTaken) {
  std::size_t taken = 0;
  ReadAll(
      "AB\x1A"
      "CD",
      &taken);
  // Only A and B count as taken. The end mark itself stays in the source, so a following read
  // meets it again and reports the end of the file.
  EXPECT_EQ(taken, 2u);
}

// One call of FormatLine and the bytes it must give. The record is padded to its full width before
// the call, so length alone decides how many columns are offered to the writer.
struct WriteCase {
  const char* name;
  std::string record;  // before padding
  std::size_t length;
  // True when another line was written before this one. With DOS line ends the LF that completes
  // the earlier line's CR is then put in front of this line.
  bool after_line;
  std::string bytes;
  // Defaulted so that only the rows for LF line ends need to name it.
  LineEnds ends = LineEnds::Dos;
};

class FormatLineTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FormatLineTest, GivesTheBytes) {
  const WriteCase& row = GetParam();
  const LineBytes line = FormatLine(Padded(row.record), row.length, row.after_line, row.ends);
  EXPECT_EQ(std::string(line.View().begin(), line.View().end()), row.bytes);
}

// Columns are packed in groups of eight. Two or more blanks that reach the end of a group become
// one TAB: ABCDEF, two blanks, G has blanks in columns 6 and 7 and is packed, while a single blank
// in column 7 stays. Blanks that stop short of the group's end stay too, as in ABCDEFGHAB, four
// blanks, CD. An apostrophe or a double quote turns the packing off for the line. Trailing spaces
// are dropped first or last with the same result, leaving just the line end for a blank line.
INSTANTIATE_TEST_SUITE_P(
    Lines, FormatLineTest,
    ::testing::Values(
        WriteCase{"FirstLineHasNoLf", "one", 76, false, "one\r"},
        WriteCase{"LaterLineStartsWithLf", "one", 76, true, "\none\r"},
        WriteCase{"BlankLineIsItsLineEnd", "", 76, true, "\n\r"},
        WriteCase{"TwoBlanksBeforeEighthColumnPack", "ABCDEF  G", 76, false, "ABCDEF\tG\r"},
        WriteCase{"TrailingSpacesDropped", "ABCDEF", 76, false, "ABCDEF\r"},
        WriteCase{"FourBlanksPack", "NAME    VALUE", 76, false, "NAME\tVALUE\r"},
        WriteCase{"OneBlankInEighthColumnStays", "ABCDEFG H", 76, false, "ABCDEFG H\r"},
        WriteCase{"OneBlankEndingAGroupStaysWhenALaterOnePacks", "ABCDEFG HIJKLM  Z", 76, false,
                  "ABCDEFG HIJKLM\tZ\r"},
        WriteCase{"EightBlanksBecomeOneTab", "        X", 76, false, "\tX\r"},
        WriteCase{"ApostropheKeepsSpaces", "AB      'CD", 76, false, "AB      'CD\r"},
        WriteCase{"DoubleQuoteKeepsSpaces", "AB      \"CD", 76, false, "AB      \"CD\r"},
        WriteCase{"EveryGroupPacked", "AB      CD      E", 76, false, "AB\tCD\tE\r"},
        WriteCase{"FullGroupThenBlankGroup", "ABCDEFGH        X", 76, false, "ABCDEFGH\tX\r"},
        WriteCase{"SpacesInsideLastGroupStay", "ABCDEFGHAB    CD", 76, false, "ABCDEFGHAB    CD\r"},
        WriteCase{"LengthCutsTheRecord", "ABCDEF", 3, false, "ABC\r"},
        // A line read in brings its own length, so short lines come with their blanks.
        WriteCase{"ShortLineDropsTrailingSpaces", "NO   ", 5, false, "NO\r"},
        WriteCase{"EightCharactersDropTrailingSpaces", "AB      ", 8, true, "\nAB\r"},
        WriteCase{"BlanksOnlyOfAShortLineGiveAnEmptyLine", "   ", 3, false, "\r"},
        WriteCase{"ShortLineDropsTrailingSpacesWithLineFeed", "NO   ", 5, false, "NO\n",
                  LineEnds::LineFeed},
        WriteCase{"LengthOfZeroWritesEmptyLine", "ABCDEF", 0, false, "\r"},
        WriteCase{"LengthAbove76CountsAs76", std::string(76, 'z'), 200, false,
                  std::string(76, 'z') + "\r"},
        WriteCase{"LineFeedEndsTheLine", "one", 76, false, "one\n", LineEnds::LineFeed},
        WriteCase{"LineFeedBlankLine", "", 76, false, "\n", LineEnds::LineFeed},
        WriteCase{"LineFeedLineStillPacked", "NAME    VALUE  ", 76, false, "NAME\tVALUE\n",
                  LineEnds::LineFeed},
        WriteCase{"LineFeedFullLine", std::string(76, 'z'), 76, false, std::string(76, 'z') + "\n",
                  LineEnds::LineFeed}),
    testing_support::RowName());

// Both texts are raw bytes: read is one line as found in a file, written is the same line after
// passing through a record.
struct TabBackCase {
  const char* name;
  std::string read;
  std::string written;
};

class TabReadBackTest : public ::testing::TestWithParam<TabBackCase> {};

// A TAB read in comes out again only where the group rule puts one.
TEST_P(TabReadBackTest, WritesTabOnlyWhereGroupRulePutsIt) {
  const TabBackCase& row = GetParam();
  SpanSource source(Bytes(row.read));
  LineRecord record;
  ASSERT_EQ(ReadLine(source, record), LineResult::Line);
  // The full width will do here, since the blanks after the text are dropped anyway, and false
  // leaves out the leading LF.
  const LineBytes line = FormatLine(record, kRecordLength, false);
  EXPECT_EQ(std::string(line.View().begin(), line.View().end()), row.written);
}

// A record holds blanks and no TABs, so it cannot tell which of the two the file had. Six spaces
// after AB therefore come out as a TAB, while a TAB in column 7, which stands for a single blank,
// comes out as a space.
INSTANTIATE_TEST_SUITE_P(
    Lines, TabReadBackTest,
    ::testing::Values(TabBackCase{"TabBeforeTwoBlankColumns", "AB\tCD", "AB\tCD\r"},
                      TabBackCase{"TabOfOneSpaceStaysASpace", "ABCDEFG\tH", "ABCDEFG H\r"},
                      TabBackCase{"TabInQuotedLineStaysSpaces", "A\t'", "A       '\r"},
                      TabBackCase{"TabAtLineEndDropped", "AB\t", "AB\r"},
                      TabBackCase{"SpacesBecomeTab", "AB      CD", "AB\tCD\r"}),
    testing_support::RowName());

// Records of every byte but CR, TAB and the end mark, with many spaces and quotes so
// that packing and its exception both come up.
LineRecord RandomRecord(std::mt19937& random) {
  // Of the ten values, 0 to 4 draw any byte, 5 to 8 leave a blank and 9 proposes a quote, so
  // blanks are frequent enough to form runs at the end of a group.
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> length(0, static_cast<int>(kRecordLength));
  LineRecord record;
  record.fill(' ');
  // Ranges from 0 to the full width, both included, so empty and completely filled records can
  // come up. Columns from here on keep the blanks set above.
  const int used = length(random);
  for (int column = 0; column < used; ++column) {
    const int pick = kind(random);
    std::uint8_t byte = ' ';
    // The column decides between the two quote characters, so both kinds can occur.
    if (pick == 9) byte = (column % 2 != 0) ? '\'' : '"';
    if (pick < 5) {
      // Draws again until the byte can survive the round trip: a CR would end the line early, a
      // TAB would come back as blanks, and the end mark would end the file.
      do {
        byte = static_cast<std::uint8_t>(any_byte(random));
      } while (byte == '\r' || byte == '\t' || byte == kEndMark);
    }
    // Quotes rarely, so most records still go through the packing.
    if (byte == '\'' || byte == '"') byte = (random() % 8 == 0) ? byte : 'q';
    record[static_cast<std::size_t>(column)] = byte;
  }
  return record;
}

TEST(LineRoundTripTest, RecordsWithoutCrTabOrEndMarkComeBackUnchanged) {
  // The fixed seed gives the same records on each run with a given standard library, so the record
  // number in a failure message can be looked at again.
  std::mt19937 random(20240611);
  std::vector<LineRecord> records;
  std::string file;
  int packed_lines = 0;
  for (int i = 0; i < 5000; ++i) {
    records.push_back(RandomRecord(random));
    // From the second record on, the writer's LF stands between the earlier CR and the record.
    // Without it, a record that itself begins with LF or FF would lose that byte to the line end
    // when read back.
    const LineBytes line = FormatLine(records.back(), kRecordLength, i > 0);
    const std::string bytes(line.View().begin(), line.View().end());
    // The records hold no TAB of their own, so a TAB in the bytes can only come from packing.
    packed_lines += bytes.find('\t') != std::string::npos ? 1 : 0;
    file += bytes;
  }
  // Follows the last line's CR directly, so the reader must finish that line and then report the
  // end of the file instead of one more line.
  file += static_cast<char>(kEndMark);
  ASSERT_GT(packed_lines, 500) << "the generated records must exercise the packing";

  // Made only after the file text is complete, because the span points into the string and
  // appending could move its storage.
  SpanSource source(Bytes(file));
  for (std::size_t i = 0; i < records.size(); ++i) {
    // A new record for each line, with nothing set in it beforehand, so the comparison over the
    // full width also checks that the reader blanks the columns past the text.
    LineRecord read;
    // Stops at the first difference, since one line end read wrongly would shift the lines after
    // it and bury the cause in follow-on failures.
    ASSERT_EQ(ReadLine(source, read), LineResult::Line) << "record " << i;
    ASSERT_EQ(AsText(read), AsText(records[i])) << "record " << i;
  }
  LineRecord after;
  EXPECT_EQ(ReadLine(source, after), LineResult::EndOfFile);
}

}  // namespace
}  // namespace kvasdorn
