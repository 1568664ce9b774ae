// Record files on the simulated PC: opening, reading, writing and closing, the DOS 2.x
// and 3.x paths, the state rules, the registration and the block's memory.
#include "records/record_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "process/termination.h"
#include "records/line_format.h"
#include "sim/simulated_pc.h"
#include "support/named_record_file.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using testing_support::NamedFile;
using testing_support::Padded;

using sim::Service;

// The site values differ from one another, so a request can be told apart by the kind of call that
// made it. No test here compares them.
constexpr RequestLocation kOpenSite{0x0101};
constexpr RequestLocation kReadSite{0x0102};
constexpr RequestLocation kWriteSite{0x0103};
constexpr RequestLocation kCloseSite{0x0104};
constexpr RequestLocation kStopSite{0x0105};
// The full paths, as the simulated disk keeps them. Most tests open the same files by shorter
// names: "\ZELK\CHAIN.TXT" takes the current drive, and "CHAIN.OUT" the current drive and
// directory, so both find these files only while C: and its root are current.
constexpr std::string_view kDoorPath = "C:\\ZELK\\CHAIN.TXT";
constexpr std::string_view kOutPath = "C:\\CHAIN.OUT";

// The whole record as a string, its padding blanks included. What it is compared with must
// therefore be padded too, which is why the tests wrap their expected lines in Padded.
std::string AsText(const LineRecord& record) { return {record.begin(), record.end()}; }

// Each test gets a PC and a process state of its own, since the framework builds a new fixture for
// every test. The helpers only fix the request site and the usual arguments; tests that need
// another length or another machine call the record functions directly.
class RecordFileTest : public ::testing::Test {
 protected:
  CallStatus Open(RecordFile& file, bool input) {
    return input ? OpenInput(process, file, kOpenSite) : OpenOutput(process, file, kOpenSite);
  }
  CallStatus Read(RecordFile& file) { return ReadNext(process, file, kReadSite); }
  // The whole record is replaced before the write, so nothing of an earlier line is left in it.
  // The length passed is the full record length, never the line's own, which leaves it to the
  // writer to drop the padding.
  CallStatus Write(RecordFile& file, std::string_view line) {
    file.RecordToChange() = Padded(line);
    return WriteRecord(process, file, kRecordLength, kWriteSite);
  }
  CallStatus Close(RecordFile& file, CloseKind kind = CloseKind::OrdinaryClose) {
    return CloseFile(process, file, kind, kCloseSite);
  }
  // Picks the file services out of the call log by their place in the enumeration, so the result
  // depends on the enumerators standing in one run from OpenFile to GetDeviceInformation. Asking
  // for the current drive does not show up here, and the expected lists below leave it out.
  std::vector<Service> FileServices() const {
    std::vector<Service> services;
    for (const sim::Call& call : pc.Calls()) {
      if (call.service >= Service::OpenFile && call.service <= Service::GetDeviceInformation) {
        services.push_back(call.service);
      }
    }
    return services;
  }
  // Counts by following the links that run through the registered files themselves, so the files
  // must still exist when it is called.
  std::size_t RegisteredCount() const {
    std::size_t count = 0;
    for (RegisteredFile* entry = process.file_registry.Front(); entry != nullptr;
         entry = entry->next_registered) {
      ++count;
    }
    return count;
  }

  // The PC must stay declared before the process state: members are built in this order and
  // destroyed in the reverse, and the state is constructed from the PC.
  sim::SimulatedPc pc;
  ProcessState process{pc};
};

TEST_F(RecordFileTest, ReadsLinesThenEndOfFileKeepingLastLine) {
  pc.Disk().AddFile(kDoorPath, "first\r\nsecond\r\n");
  NamedFile door("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  EXPECT_EQ(door.file.State(), OpenState::OpenForInput);
  EXPECT_EQ(Read(door.file), kCallSucceeded);
  EXPECT_EQ(door.file.Record(), Padded("first"));
  EXPECT_EQ(Read(door.file), kCallSucceeded);
  EXPECT_EQ(door.file.Status(), kStatusSuccess);
  // Asked three times because the end must hold: a later read may neither start again nor blank
  // the record, which still shows the last line after the status has changed.
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(Read(door.file), kCallFailed);
    EXPECT_EQ(door.file.Status(), kStatusEndOfFile);
    EXPECT_EQ(door.file.Record(), Padded("second"));
  }
  EXPECT_EQ(Close(door.file), kCallSucceeded);
  EXPECT_EQ(pc.Disk().File(kDoorPath), "first\r\nsecond\r\n") << "input is never written";
}

TEST_F(RecordFileTest, EmptyInputGivesEndOfFileAndLeavesRecord) {
  pc.Disk().AddFile(kDoorPath, "");
  NamedFile door("\\ZELK\\CHAIN.TXT");
  // A recognisable record, so that a read which blanked it before noticing the end would be
  // caught. The open itself succeeds on a file of no bytes; only the read reports the end.
  door.file.RecordToChange() = Padded("as it was");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  EXPECT_EQ(Read(door.file), kCallFailed);
  EXPECT_EQ(door.file.Status(), kStatusEndOfFile);
  EXPECT_EQ(door.file.Record(), Padded("as it was"));
}

// The reader blanks only what the line before left past the new line, unless the record
// was changed in between: then what the change put there must go as well.
TEST_F(RecordFileTest, EachLineReadIsPaddedWhateverTheRecordHeldBefore) {
  pc.Disk().AddFile(kDoorPath, "a long first line\r\nB\r\nC\r\nD\r\n");
  NamedFile door("\\ZELK\\CHAIN.TXT");
  // Filled before the open, so even the first line read has to clear the whole record and cannot
  // count on it being blank.
  door.file.RecordToChange().fill('#');
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  ASSERT_EQ(Read(door.file), kCallSucceeded);
  EXPECT_EQ(door.file.Record(), Padded("a long first line"));
  // The line before had 17 characters and this one has 1, so columns 2 to 17 must be blanked.
  ASSERT_EQ(Read(door.file), kCallSucceeded);
  EXPECT_EQ(door.file.Record(), Padded("B"));
  EXPECT_EQ(door.file.LineLength(), 1U);
  // This puts 12 characters where the last line read had 1. Blanking only as far as that line
  // reached would give "C600 changed" at the next read.
  door.file.RecordToChange() = Padded("9600 changed");
  ASSERT_EQ(Read(door.file), kCallSucceeded);
  EXPECT_EQ(door.file.Record(), Padded("C"));
  // The longest possible change: the next read must blank every column after the first.
  door.file.RecordToChange().fill('#');
  ASSERT_EQ(Read(door.file), kCallSucceeded);
  EXPECT_EQ(door.file.Record(), Padded("D"));
}

TEST_F(RecordFileTest, ShortHeaderlikeFileIsText) {
  // The literal is split because B is a hexadecimal digit and would otherwise be taken into the \x
  // escape. The file is three bytes: a letter, the end mark and one more letter.
  pc.Disk().AddFile(kDoorPath,
                    "A\x1A"
                    "B");
  NamedFile door("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded) << "fewer than 4 bytes are no header";
  EXPECT_EQ(Read(door.file), kCallSucceeded);
  EXPECT_EQ(door.file.Record(), Padded("A"));
  // The end mark ends the text, so the B after it is never delivered as a line.
  EXPECT_EQ(Read(door.file), kCallFailed);
}

TEST_F(RecordFileTest, WritesOneBlankThreeToTheExactBytes) {
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  EXPECT_EQ(out.file.State(), OpenState::OpenForOutput);
  EXPECT_EQ(Write(out.file, "one"), kCallSucceeded);
  // A line of blanks only is still a line: its blanks go, its line end stays.
  EXPECT_EQ(Write(out.file, std::string(76, ' ')), kCallSucceeded);
  EXPECT_EQ(Write(out.file, "three"), kCallSucceeded);
  EXPECT_EQ(pc.Disk().File(kOutPath), "") << "nothing reaches DOS before a block is full";
  EXPECT_EQ(Close(out.file), kCallSucceeded);
  // The line feed goes out ahead of every line but the first, and the carriage return behind each
  // line. So "one" CR, LF CR for the blank line, LF "three" CR, and then the end mark from the
  // close: the last line has no line feed.
  EXPECT_EQ(pc.Disk().File(kOutPath), "one\r\n\r\nthree\r\x1A");
}

// The program writes each line with the length the read gave it, blanks at its end
// included: they are dropped all the same, on short lines as on long ones.
TEST_F(RecordFileTest, LinesCopiedWithTheirReadLengthLoseTheirTrailingBlanks) {
  // The rows cover blanks after a short line, a tab at the end, an inner gap that becomes a tab, a
  // line of blanks only, and a last line without a line end. NAME and its four blanks reach column
  // 8, a tab stop, so one tab can stand for the gap.
  pc.Disk().AddFile(kDoorPath, "NO   \r\nAB\t\r\nNAME    VALUE   \r\n   \r\nEND");
  NamedFile door("\\ZELK\\CHAIN.TXT");
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  // END has no line end in the input but is still read as a line; only the read after it fails and
  // ends the loop.
  while (Read(door.file) == kCallSucceeded) {
    out.file.RecordToChange() = door.file.Record();
    // WriteRecord is called directly because the Write helper would pass the full record length
    // and so would not test the length the reader gave.
    ASSERT_EQ(WriteRecord(process, out.file, door.file.LineLength(), kWriteSite), kCallSucceeded);
  }
  ASSERT_EQ(Close(out.file), kCallSucceeded);
  EXPECT_EQ(pc.Disk().File(kOutPath), "NO\r\nAB\r\nNAME\tVALUE\r\n\r\nEND\r\x1A");
}

TEST_F(RecordFileTest, OutputWithoutLinesHoldsOnlyEndMark) {
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  EXPECT_EQ(Close(out.file), kCallSucceeded);
  // The carriage return belongs to a line, so without lines there is none, and the end mark stands
  // alone.
  EXPECT_EQ(pc.Disk().File(kOutPath), "\x1A");
}

TEST_F(RecordFileTest, LineFeedOutputEndsEveryLineWithLfAndHasNoEndMark) {
  NamedFile out("CHAIN.OUT", false, 9, LineEnds::LineFeed);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  EXPECT_EQ(Write(out.file, "one"), kCallSucceeded);
  EXPECT_EQ(Write(out.file, std::string(76, ' ')), kCallSucceeded);
  EXPECT_EQ(Write(out.file, "NAME    VALUE"), kCallSucceeded);
  EXPECT_EQ(Close(out.file), kCallSucceeded);
  // Here the line feed follows its line, the last one too, and a blank line is a single line feed.
  // Blanks are still dropped and the gap before VALUE still becomes a tab; only the line ends and
  // the end mark differ from the DOS form.
  EXPECT_EQ(pc.Disk().File(kOutPath), "one\n\nNAME\tVALUE\n");
}

TEST_F(RecordFileTest, LineFeedOutputWithoutLinesIsEmptyAndWritesNothing) {
  // Old contents show that the open empties the file: the close has no line and no end mark to
  // send, so no write could do it.
  pc.Disk().AddFile(kOutPath, "old contents");
  NamedFile out("CHAIN.OUT", false, 9, LineEnds::LineFeed);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  EXPECT_EQ(Close(out.file), kCallSucceeded);
  EXPECT_EQ(pc.Disk().File(kOutPath), "");
  EXPECT_TRUE(pc.CallsOf(Service::WriteFile).empty());
}

// 13 lines of 76 characters and LF make 1,001 bytes; 23 more fill the block exactly, and
// with no end mark to follow, the close writes the full block and nothing else.
TEST_F(RecordFileTest, LineFeedOutputEndingOnAFullBlock) {
  NamedFile out("CHAIN.OUT", false, 9, LineEnds::LineFeed);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  for (int i = 0; i < 13; ++i) Write(out.file, std::string(76, 'a'));
  Write(out.file, std::string(22, 'b'));
  // The block is full by now but is held until another byte or the close comes. Writing it at once
  // would make this count 1.
  EXPECT_EQ(pc.CallsOf(Service::WriteFile).size(), 0u);
  EXPECT_EQ(Close(out.file), kCallSucceeded);
  ASSERT_EQ(pc.CallsOf(Service::WriteFile).size(), 1u);
  EXPECT_EQ(pc.Disk().File(kOutPath)->size(), kBlockSize);
  EXPECT_EQ(pc.Disk().File(kOutPath)->back(), '\n');
}

TEST_F(RecordFileTest, LineFeedInputEndsLinesAtLoneLfAndCrLf) {
  // One text with a lone line feed, a CR LF pair and a lone carriage return. Each must end exactly
  // one line; taking the pair as two ends would put a blank line between "second" and "third".
  pc.Disk().AddFile(kDoorPath, "first\nsecond\r\nthird\rfourth\n");
  NamedFile door("\\ZELK\\CHAIN.TXT", false, 80, LineEnds::LineFeed);
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  std::vector<std::string> lines;
  while (Read(door.file) == kCallSucceeded) lines.push_back(AsText(door.file.Record()));
  EXPECT_EQ(door.file.Status(), kStatusEndOfFile);
  EXPECT_EQ(lines, (std::vector<std::string>{AsText(Padded("first")), AsText(Padded("second")),
                                             AsText(Padded("third")), AsText(Padded("fourth"))}));
}

TEST_F(RecordFileTest, ExistingOutputIsEmptiedAndRewritten) {
  // Far longer than what is written later, so old bytes left behind the new text would show.
  pc.Disk().AddFile(kOutPath, std::string(3000, 'o'));
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  // The old contents are gone as soon as the open returns, before any line is written.
  EXPECT_EQ(pc.Disk().File(kOutPath), "");
  Write(out.file, "new");
  Close(out.file);
  EXPECT_EQ(pc.Disk().File(kOutPath), "new\r\x1A");
}

TEST_F(RecordFileTest, OutputReachesDiskInWholeBlocksAtTheirPositions) {
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(50, '-');
    // The expected bytes come from the same formatter the lines are meant to pass through. Its
    // last argument is true from the second line on, because only those lines begin with a line
    // feed.
    const LineBytes bytes = FormatLine(Padded(line), kRecordLength, i > 0);
    expected.append(bytes.View().begin(), bytes.View().end());
    ASSERT_EQ(Write(out.file, line), kCallSucceeded);
    // While the file is open the disk holds whole blocks only; the part of a block still being
    // filled stays in memory until the close.
    EXPECT_EQ(pc.Disk().File(kOutPath)->size() % kBlockSize, 0u) << "after line " << i;
  }
  Close(out.file);
  expected += '\x1A';
  EXPECT_EQ(pc.Disk().File(kOutPath), expected);
  const std::vector<sim::Call> writes = pc.CallsOf(Service::WriteFile);
  // The lines and the end mark make 3,530 bytes: three full blocks of 1,024 and a last one of 458,
  // so four writes. The added 1 is for that last, partly filled block; a text that filled its
  // blocks exactly would need another formula.
  ASSERT_EQ(writes.size(), expected.size() / kBlockSize + 1);
  for (std::size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i].bytes.size(), kBlockSize);
  EXPECT_EQ(writes.back().bytes.size(), expected.size() % kBlockSize);
  EXPECT_EQ(pc.CallsOf(Service::SeekFile).size(), 0u)
      << "each block begins where the one before ended, so none needs a seek";
}

// After a write DOS cut short the handle stands inside the block: the block goes out
// again at its own position, and the next one follows without a seek.
TEST_F(RecordFileTest, BlockCutShortIsWrittenAgainAtItsPosition) {
  // The first write to DOS takes only 100 of its bytes.
  pc.AddShortWrite({1, 100, false});
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  std::string intended;
  for (int i = 0; i < 60; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(50, '-');
    const LineBytes bytes = FormatLine(Padded(line), kRecordLength, i > 0);
    intended.append(bytes.View().begin(), bytes.View().end());
    // The first 17 lines make 992 bytes. The eighteenth brings the total to 1,051, so byte 1,025
    // forces the full block out and the short write makes this call fail. The line was added to
    // the intended text before the attempt, so that text runs past the block.
    if (Write(out.file, line) != kCallSucceeded) break;
  }
  ASSERT_EQ(out.file.Status(), kStatusDiskFull);
  ASSERT_EQ(pc.Disk().File(kOutPath), intended.substr(0, 100));
  EXPECT_EQ(Close(out.file), kCallSucceeded);
  // The close sends the same block again, whole, and the end mark after it. What the failed line
  // would have put past the block is not in the file, which ends up 1,025 bytes long.
  EXPECT_EQ(pc.Disk().File(kOutPath), intended.substr(0, kBlockSize) + "\x1A");
  // The one seek takes the handle from byte 100 back to 0. After the repeated write it stands at
  // 1,024, just where the end mark goes.
  EXPECT_EQ(pc.CallsOf(Service::SeekFile).size(), 1u);
}

TEST_F(RecordFileTest, FullBlockIsWrittenOnlyWhenTheNextByteComes) {
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  // 13 lines of 76 characters and CR LF make 1,013 bytes; 10 more fill the block.
  for (int i = 0; i < 13; ++i) Write(out.file, std::string(76, 'a'));
  // A line feed, 9 letters and a carriage return are 11 bytes: 1,013 + 11 = 1,024, exactly one
  // block.
  Write(out.file, std::string(9, 'b'));
  EXPECT_EQ(pc.CallsOf(Service::WriteFile).size(), 0u) << "the block is full, not yet written";
  Close(out.file);
  ASSERT_EQ(pc.CallsOf(Service::WriteFile).size(), 2u);
  // The close needs room for the end mark, so the full block goes out first and the mark follows
  // in a write of one byte.
  EXPECT_EQ(pc.CallsOf(Service::WriteFile)[1].bytes, "\x1A");
  EXPECT_EQ(pc.Disk().File(kOutPath)->size(), kBlockSize + 1);
}

TEST_F(RecordFileTest, ReadsAcrossBlocks) {
  std::string text;
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    // The line lengths run through 0 to 69 added characters, so the block edges fall at different
    // places within the lines.
    lines.push_back("L" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 70), 'x'));
    text += lines.back() + "\r\n";
  }
  // The text is 7,690 bytes: seven full blocks and one of 522. With the look at the header and the
  // read that finds the end, that makes ten reads.
  ASSERT_GT(text.size(), 3 * kBlockSize);
  pc.Disk().AddFile(kDoorPath, text);
  NamedFile door("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  for (const std::string& line : lines) {
    ASSERT_EQ(Read(door.file), kCallSucceeded) << line;
    ASSERT_EQ(door.file.Record(), Padded(line));
  }
  EXPECT_EQ(Read(door.file), kCallFailed);
  // The 4-byte look at the header, then every block; one more read finds the end.
  EXPECT_EQ(pc.CallsOf(Service::ReadFile).size(), 1 + text.size() / kBlockSize + 1 + 1);
}

// A line end split between two blocks reads as it reads within one. Each row's `tail`
// holds the first block's last bytes, `next` the second block's; a long line before the
// tail fills the first block.
struct BlockEdgeCase {
  // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
  // digits or underscores.
  const char* name;
  std::string tail;
  std::string next;
  std::vector<std::string> lines;  // of tail and next, before padding
  LineEnds ends = LineEnds::Dos;
};

class BlockEdgeTest : public RecordFileTest, public ::testing::WithParamInterface<BlockEdgeCase> {};

TEST_P(BlockEdgeTest, LineEndAcrossBlocksReadsAsWithinOne) {
  const BlockEdgeCase& row = GetParam();
  // The 2 is the filler's own CR LF. For a tail of "B" and CR there are 1,020 letters, then CR LF,
  // then the tail, whose last byte is byte 1,023, the last of the first block.
  const std::string filler = std::string(kBlockSize - row.tail.size() - 2, 'f') + "\r\n";
  const std::string bytes = filler + row.tail + row.next;
  // Guards the arithmetic above: if the split did not fall on the edge, the rows would pass
  // without testing it. It also holds for the row with nothing after the edge, since substr may
  // start at the very end of a string.
  ASSERT_EQ(bytes.substr(kBlockSize, row.next.size()), row.next) << "the second block's bytes";
  pc.Disk().AddFile(kDoorPath, bytes);
  NamedFile door("\\ZELK\\CHAIN.TXT", false, 80, row.ends);
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  std::vector<std::string> lines;
  while (Read(door.file) == kCallSucceeded) lines.push_back(AsText(door.file.Record()));
  EXPECT_EQ(door.file.Status(), kStatusEndOfFile);
  // The filler line is much longer than a record. The reader gives its first kRecordLength
  // characters and drops the rest, rather than handing the rest out as another line.
  std::vector<std::string> expected = {std::string(kRecordLength, 'f')};
  for (const std::string& line : row.lines) expected.push_back(AsText(Padded(line)));
  EXPECT_EQ(lines, expected);
}

// When a carriage return is the last byte, the reader must see the next block before it knows what
// to skip. A line feed or form feed there belongs to the line end; text must be kept, a second
// carriage return makes a blank line, and the end mark stops the reading. With DOS line ends only
// one line feed is skipped, so the next one becomes the first character of "\nC"; with LineFeed
// ends it ends a blank line.
INSTANTIATE_TEST_SUITE_P(
    Edges, BlockEdgeTest,
    ::testing::Values(
        BlockEdgeCase{"CrLastLfFirst", "B\r", "\nC\r\n", {"B", "C"}},
        BlockEdgeCase{"CrLastFfFirst", "B\r", "\fC\r\n", {"B", "C"}},
        BlockEdgeCase{"CrLastTextFirst", "B\r", "C\r\n", {"B", "C"}},
        BlockEdgeCase{"CrLastCrLfFirst", "B\r", "\r\nC", {"B", "", "C"}},
        BlockEdgeCase{"CrLastEndMarkFirst",
                      "B\r",
                      "\x1A"
                      "JUNK\r\n",
                      {"B"}},
        BlockEdgeCase{"CrLastFileEnds", "B\r", "", {"B"}},
        BlockEdgeCase{"CrLastOfTabLineLfFirst", "A\tB\r", "\nC\r\n", {"A       B", "C"}},
        BlockEdgeCase{"CrLfLastLfFirst", "B\r\n", "\nC", {"B", "\nC"}},
        BlockEdgeCase{"LineAcrossTheEdge", "AB", "CD\r\nE", {"ABCD", "E"}},
        BlockEdgeCase{"TabLastThenText", "A\t", "B\r\n", {"A       B"}},
        BlockEdgeCase{"LineFeedLastLfFirst", "B\n", "\nC\n", {"B", "", "C"}, LineEnds::LineFeed},
        BlockEdgeCase{"LineFeedCrLastLfFirst", "B\r", "\nC\n", {"B", "C"}, LineEnds::LineFeed}),
    testing_support::RowName());

TEST_F(RecordFileTest, RoundTripThroughTheDisk) {
  // A fixed seed, so that a failing record comes up again on the next run with the same library.
  std::mt19937 random(7);
  // Drawn as int and narrowed later, because the standard does not allow this distribution to be
  // used with an 8-bit type.
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 76);
  std::vector<LineRecord> records;
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  for (int i = 0; i < 400; ++i) {
    LineRecord record = Padded("");
    for (int column = length(random); column > 0; --column) {
      std::uint8_t value = static_cast<std::uint8_t>(byte(random));
      // These bytes would not come back as written: a carriage return ends the line, a tab is
      // expanded, and the end mark ends the text. Bytes above 0x7F are left out of the trial as
      // well. Line feeds and form feeds stay in, even at the start of a line, where the reader
      // must not skip them after a complete CR LF.
      if (value == '\r' || value == '\t' || value == kEndMark || value > 0x7F) value = ' ';
      record[static_cast<std::size_t>(column - 1)] = value;
    }
    records.push_back(record);
    out.file.RecordToChange() = record;
    // The full length is passed even for short records, so trailing blanks are dropped on the way
    // out and must be put back by the padding on the way in.
    ASSERT_EQ(WriteRecord(process, out.file, kRecordLength, kWriteSite), kCallSucceeded);
  }
  ASSERT_EQ(Close(out.file), kCallSucceeded);

  NamedFile back("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(back.file, true), kCallSucceeded);
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(Read(back.file), kCallSucceeded) << i;
    ASSERT_EQ(AsText(back.file.Record()), AsText(records[i])) << i;
  }
  EXPECT_EQ(Read(back.file), kCallFailed);
}

TEST_F(RecordFileTest, InputOpensDenyWriteUnderDos3) {
  pc.Disk().AddFile(kDoorPath, "x");
  NamedFile door("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  const std::vector<sim::Call> opens = pc.CallsOf(Service::OpenFile);
  ASSERT_EQ(opens.size(), 1u);
  // DOS gets the name in lower case and with the current drive in front, though the program's name
  // had neither.
  EXPECT_EQ(opens[0].path, "c:\\zelk\\chain.txt");
  // Read access in the low bits and the deny-write sharing mode in the high ones: others may read
  // the file while it is open but not write it.
  EXPECT_EQ(opens[0].argument, 0x20) << "the access byte";
  // The first read is the look at the header and the second fetches the first block. Between them
  // the size is found by seeking to the end, so the seek after it is needed: without it the block
  // would be read from the end and the file would seem empty.
  EXPECT_EQ(FileServices(),
            (std::vector<Service>{Service::OpenFile, Service::GetDeviceInformation,
                                  Service::SeekFile, Service::ReadFile, Service::SeekFileEnd,
                                  Service::SeekFile, Service::ReadFile}));
}

// The sizes the room for the COPY is reckoned from: the door file's whole size, bytes
// after its end mark included, and CHAIN.OUT's as it was written, end mark included.
TEST_F(RecordFileTest, InputSizeIsTheWholeFileOutputSizeWhatWasWritten) {
  pc.Disk().AddFile(kDoorPath, std::string("line\r\n\x1A") + std::string(3000, 'z'));
  NamedFile door("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  // Seven bytes up to and including the end mark and 3,000 behind it. The size comes from DOS, not
  // from where the text stops.
  EXPECT_EQ(door.file.Size(), 3007u);
  EXPECT_EQ(door.file.Drive(), 3) << "C:";
  NamedFile out("CHAIN.OUT", false, 9);
  // Before the open there is no size at all, which is kept apart from a size of 0.
  EXPECT_EQ(out.file.Size(), std::nullopt);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Write(out.file, std::string(70, 'w')), kCallSucceeded);
  ASSERT_EQ(Close(out.file), kCallSucceeded);
  EXPECT_EQ(out.file.Size(), pc.Disk().File(kOutPath)->size());
  EXPECT_EQ(out.file.Size(), 1440u) << "20 lines of 70, CR LF between, CR, the end mark";
}

TEST_F(RecordFileTest, SizeDosWillNotGiveLeavesTheOpenAlone) {
  pc.Disk().AddFile(kDoorPath, "line\r\n");
  // Refuses the first seek to the end, the one that asks for the size. The size is then unknown,
  // but the open goes on, and the reading must still begin at the first byte.
  pc.AddFault({Service::SeekFileEnd, 1, dos::kGeneralFailure});
  NamedFile door("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  EXPECT_EQ(door.file.Size(), std::nullopt);
  ASSERT_EQ(Read(door.file), kCallSucceeded);
  EXPECT_EQ(AsText(door.file.Record()).substr(0, 4), "line");
}

TEST_F(RecordFileTest, InputOpensInCompatibilityModeUnderDos2) {
  pc.SetVersion(2, 11);
  pc.Disk().AddFile(kDoorPath, "x");
  NamedFile door("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  ASSERT_EQ(pc.CallsOf(Service::OpenFile).size(), 1u);
  // The sharing bits came with DOS 3.0, so under 2.11 the byte holds plain read access and nothing
  // else.
  EXPECT_EQ(pc.CallsOf(Service::OpenFile)[0].argument, 0x00);
}

TEST_F(RecordFileTest, NewOutputIsCreatedNewUnderDos3) {
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  // Create-new fails when the file exists, so its success shows in one call that there is nothing
  // to protect. No probe is needed.
  EXPECT_EQ(FileServices(),
            (std::vector<Service>{Service::CreateNewFile, Service::GetDeviceInformation}));
  // The drive is added but no directory, so DOS puts the file in the current directory of that
  // drive.
  EXPECT_EQ(pc.CallsOf(Service::CreateNewFile)[0].path, "c:chain.out");
  EXPECT_EQ(pc.CallsOf(Service::CreateNewFile)[0].argument, 0) << "normal attributes";
}

TEST_F(RecordFileTest, ExistingOutputIsProbedThenCreatedUnderDos3) {
  pc.Disk().AddFile(kOutPath, "old");
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  // Create-new fails because the file is there. The file is then opened and its start read to see
  // whether it is protected, and closed again before the create that empties it; creating first
  // would destroy what the probe has to look at.
  EXPECT_EQ(FileServices(),
            (std::vector<Service>{Service::CreateNewFile, Service::OpenFile, Service::ReadFile,
                                  Service::CloseFile, Service::CreateFile,
                                  Service::GetDeviceInformation}));
  EXPECT_EQ(pc.CallsOf(Service::OpenFile)[0].argument, 0x40) << "read, others allowed all";
}

TEST_F(RecordFileTest, OutputIsProbedThenCreatedUnderDos2) {
  pc.SetVersion(2, 0);
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  // The probe's open fails because there is no such file, so no read or close follows it and the
  // create comes next.
  EXPECT_EQ(FileServices(), (std::vector<Service>{Service::OpenFile, Service::CreateFile,
                                                  Service::GetDeviceInformation}))
      << "no create-new before DOS 3.0";
  // Under DOS 2 the probe too must leave out the sharing bits, which are 0x40 under DOS 3.
  EXPECT_EQ(pc.CallsOf(Service::OpenFile)[0].argument, 0x00);
}

struct ProtectCase {
  const char* name;
  std::string existing;
  // True when the open must fail and leave these contents as they are; false when it must empty
  // the file.
  bool kept;
};

class ProtectedOutputTest : public RecordFileTest,
                            public ::testing::WithParamInterface<ProtectCase> {};

TEST_P(ProtectedOutputTest, UpperLetterAndEndMarkAreNeverOverwritten) {
  // Both versions are tried because they reach the probe differently: DOS 5 after a failed
  // create-new, DOS 2 at once. Each gets a machine of its own, so the file emptied or left open in
  // one round cannot affect the next.
  for (const std::uint8_t major : {std::uint8_t{5}, std::uint8_t{2}}) {
    sim::SimulatedPc machine;
    machine.SetVersion(major, 0);
    ProcessState state(machine);
    machine.Disk().AddFile(kOutPath, GetParam().existing);
    NamedFile out("CHAIN.OUT", false, 9);
    const CallStatus status = OpenOutput(state, out.file, kOpenSite);
    if (GetParam().kept) {
      EXPECT_EQ(status, kCallFailed);
      EXPECT_EQ(out.file.Status(), kStatusProtectedFile);
      EXPECT_EQ(out.file.State(), OpenState::NeverOpened);
      EXPECT_EQ(machine.Disk().File(kOutPath), GetParam().existing);
      // The name parts are set even though the open fails, so the refused file can still be named.
      EXPECT_EQ(out.file.ShortName(), "C:CHAIN.OUT");
    } else {
      EXPECT_EQ(status, kCallSucceeded);
      EXPECT_EQ(machine.Disk().File(kOutPath), "");
    }
    // The one handle left after a successful open is the output file's own. With a protected file
    // none may be left, or the probe's handle would be lost.
    EXPECT_EQ(machine.Disk().OpenHandles(), GetParam().kept ? 0u : 1u) << "the probe is closed";
  }
}

// Protection takes both an upper-case letter, A and Z included, and the end mark right after it. A
// lower-case letter, a digit, a second byte other than the mark, or a file too short to have one
// leaves the file open to overwriting.
INSTANTIATE_TEST_SUITE_P(Existing, ProtectedOutputTest,
                         ::testing::Values(ProtectCase{"UpperX",
                                                       "X\x1A"
                                                       "data",
                                                       true},
                                           ProtectCase{"UpperA", "A\x1A", true},
                                           ProtectCase{"UpperZ", "Z\x1A", true},
                                           ProtectCase{"LowerX",
                                                       "x\x1A"
                                                       "data",
                                                       false},
                                           ProtectCase{"DigitBeforeEndMark", "1\x1A", false},
                                           ProtectCase{"TextLines", "XY\r\n", false},
                                           ProtectCase{"SingleUpperLetter", "X", false},
                                           ProtectCase{"EmptyFile", "", false}),
                         ::kvasdorn::testing_support::RowName());

TEST_F(RecordFileTest, RecordHeaderIsRefusedAndClosed) {
  // The lengths are given because the fourth byte is zero: measured as a C string, either header
  // would come out 3 bytes long and pass for text. The second is exactly 4 bytes, the shortest
  // file that can hold a header.
  for (const std::string_view header : {std::string_view("F\x1A\x50\x00"
                                                         "rest",
                                                         8),
                                        std::string_view("F\x1A\x4C\x00", 4)}) {
    sim::SimulatedPc machine;
    ProcessState state(machine);
    machine.Disk().AddFile(kDoorPath, header);
    NamedFile door("\\ZELK\\CHAIN.TXT");
    EXPECT_EQ(OpenInput(state, door.file, kOpenSite), kCallFailed);
    EXPECT_EQ(door.file.Status(), kStatusBadName);
    EXPECT_EQ(door.file.State(), OpenState::NeverOpened);
    EXPECT_EQ(door.file.ShortName(), "C:CHAIN.TXT") << "the name parts were set";
    // The header can only be seen once the file is open and the block is there, so this refusal
    // has both to give back.
    EXPECT_EQ(machine.Disk().OpenHandles(), 0u);
    EXPECT_EQ(machine.LiveMemoryBlocks(), 0u);
  }
}

TEST_F(RecordFileTest, CurrentDriveAskedOnlyWhenNameHasNone) {
  pc.Disk().AddFile(kDoorPath, "x");
  NamedFile with_drive("C:\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(with_drive.file, true), kCallSucceeded);
  // The name carries its drive, so asking DOS would be a wasted call.
  EXPECT_EQ(pc.CallsOf(Service::GetCurrentDrive).size(), 0u);
  NamedFile without("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(without.file, true), kCallSucceeded) << "two readers keeping writers out";
  EXPECT_EQ(pc.CallsOf(Service::GetCurrentDrive).size(), 1u);
}

TEST_F(RecordFileTest, NamePartsFollowTheCurrentDrive) {
  pc.Disk().SetCurrentDirectory('A', "\\");
  // Drives are numbered from 0 here, so 0 is A:. The number Drive() gives for an open file starts
  // at 1 instead, which is why C: is 3 there.
  pc.Disk().SetCurrentDrive(0);
  NamedFile out("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(out.file, false), kCallSucceeded);
  EXPECT_EQ(out.file.ShortName(), "A:CHAIN.OUT");
  EXPECT_TRUE(pc.Disk().File("A:\\CHAIN.OUT").has_value());
}

TEST_F(RecordFileTest, RegisteredOnceAtTheFirstAttemptEvenAFailedOne) {
  NamedFile door("\\ZELK\\CHAIN.TXT");
  // The blank in front of CHAIN makes the name invalid, so this attempt fails before DOS is asked
  // to open anything.
  NamedFile bad("\\ZELK\\ CHAIN.TXT");
  EXPECT_EQ(Open(door.file, true), kCallFailed) << "no such file";
  EXPECT_EQ(Open(bad.file, true), kCallFailed) << "no valid name";
  EXPECT_EQ(RegisteredCount(), 2u);
  // The door file was tried first and the bad name second, so the latter stands in front.
  EXPECT_EQ(process.file_registry.Front(), &bad.file) << "newest first";
  pc.Disk().AddFile(kDoorPath, "x");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  ASSERT_EQ(Close(door.file), kCallSucceeded);
  ASSERT_EQ(Open(door.file, true), kCallSucceeded) << "an ordinary close allows a new open";
  // A file has a single link for the registry, so the third attempt on the door file must find it
  // already entered. Entering it again would move it to the front or add to the count.
  EXPECT_EQ(RegisteredCount(), 2u);
  EXPECT_EQ(process.file_registry.Front(), &bad.file);
}

TEST_F(RecordFileTest, NamePartsOnlyOnceNameAndBlockAreThere) {
  NamedFile bad("\\ZELK\\ CHAIN.TXT");
  // The first of three failures, each one step further into the open: here the name is rejected,
  // so there are no parts to set.
  Open(bad.file, true);
  EXPECT_EQ(bad.file.Status(), kStatusBadName);
  EXPECT_EQ(bad.file.ShortName(), std::nullopt);

  // The name is now valid but no block can be had. The parts are still missing, which places them
  // after the request for memory.
  pc.SetMemoryLimit(0);
  NamedFile starved("\\ZELK\\CHAIN.TXT");
  Open(starved.file, true);
  EXPECT_EQ(starved.file.Status(), kStatusNoMemory);
  EXPECT_EQ(starved.file.ShortName(), std::nullopt);

  // With memory available again the open gets as far as DOS, which does not find the file. By then
  // the parts are set.
  pc.SetMemoryLimit(0x1000);
  NamedFile missing("\\ZELK\\CHAIN.TXT");
  Open(missing.file, true);
  EXPECT_EQ(missing.file.Status(), kStatusNotFound);
  EXPECT_EQ(missing.file.ShortName(), "C:CHAIN.TXT");
}

// One row per call that does not fit the file's state.
struct OrderCase {
  const char* name;
  std::vector<std::string> before;  // steps that must succeed: in, out, close, final
  std::string call;                 // in, out, read, write, close
  OpenState state_after;
};

class CallOrderTest : public RecordFileTest, public ::testing::WithParamInterface<OrderCase> {
 protected:
  // Turns a word from a row into a call. The words have to match exactly: anything not listed,
  // "close" among them, ends up as an ordinary close.
  CallStatus Step(RecordFile& file, const std::string& step) {
    if (step == "in") return Open(file, true);
    if (step == "out") return Open(file, false);
    if (step == "read") return Read(file);
    if (step == "write") return Write(file, "line");
    if (step == "final") return Close(file, CloseKind::FinalClose);
    return Close(file);
  }
};

TEST_P(CallOrderTest, OutOfOrderCallGives95AndChangesNothing) {
  // The file must exist for the rows that begin with "in", and its first two bytes must not look
  // protected for those that begin with "out".
  pc.Disk().AddFile(kOutPath, "line\r\n");
  NamedFile file("CHAIN.OUT", false, 9);
  for (const std::string& step : GetParam().before)
    ASSERT_EQ(Step(file.file, step), kCallSucceeded);
  // Counted, like the disk contents below, only after the steps before, because these call DOS
  // themselves and "out" empties the file.
  const std::size_t calls = pc.CallCount();
  const std::string disk = *pc.Disk().File(kOutPath);
  EXPECT_EQ(Step(file.file, GetParam().call), kCallFailed);
  EXPECT_EQ(file.file.Status(), kStatusWrongState);
  // A refused call leaves the state alone: a file open for output, say, is still open for output
  // and can go on being written.
  EXPECT_EQ(file.file.State(), GetParam().state_after);
  EXPECT_EQ(pc.CallCount(), calls) << "DOS is not asked";
  EXPECT_EQ(pc.Disk().File(kOutPath), disk);
}

// The rows take the states in turn: never opened, open the wrong way or twice, closed and closed
// for good. Opening after an ordinary close is missing because it is allowed.
INSTANTIATE_TEST_SUITE_P(
    Calls, CallOrderTest,
    ::testing::Values(
        OrderCase{"ReadNeverOpened", {}, "read", OpenState::NeverOpened},
        OrderCase{"WriteNeverOpened", {}, "write", OpenState::NeverOpened},
        OrderCase{"CloseNeverOpened", {}, "close", OpenState::NeverOpened},
        OrderCase{"ReadOnOutput", {"out"}, "read", OpenState::OpenForOutput},
        OrderCase{"WriteOnInput", {"in"}, "write", OpenState::OpenForInput},
        OrderCase{"OpenInputWhileInput", {"in"}, "in", OpenState::OpenForInput},
        OrderCase{"OpenOutputWhileInput", {"in"}, "out", OpenState::OpenForInput},
        OrderCase{"OpenInputWhileOutput", {"out"}, "in", OpenState::OpenForOutput},
        OrderCase{"OpenOutputWhileOutput", {"out"}, "out", OpenState::OpenForOutput},
        OrderCase{"ReadAfterClose", {"in", "close"}, "read", OpenState::ClosedOrdinary},
        OrderCase{"WriteAfterClose", {"out", "close"}, "write", OpenState::ClosedOrdinary},
        OrderCase{"CloseAfterClose", {"in", "close"}, "close", OpenState::ClosedOrdinary},
        OrderCase{"OpenInputAfterFinalClose", {"in", "final"}, "in", OpenState::ClosedFinal},
        OrderCase{"OpenOutputAfterFinalClose", {"out", "final"}, "out", OpenState::ClosedFinal},
        OrderCase{"CloseAfterFinalClose", {"out", "final"}, "close", OpenState::ClosedFinal}),
    ::kvasdorn::testing_support::RowName());

TEST_F(RecordFileTest, OrdinaryCloseAllowsEitherOpenAgain) {
  NamedFile file("CHAIN.OUT", false, 9);
  ASSERT_EQ(Open(file.file, false), kCallSucceeded);
  Write(file.file, "kept");
  ASSERT_EQ(Close(file.file), kCallSucceeded);
  // The same file object changes from output to input. The close before it has put the line on the
  // disk, so the read gets it from there.
  ASSERT_EQ(Open(file.file, true), kCallSucceeded);
  ASSERT_EQ(Read(file.file), kCallSucceeded);
  EXPECT_EQ(file.file.Record(), Padded("kept"));
  ASSERT_EQ(Close(file.file, CloseKind::FinalClose), kCallSucceeded);
  EXPECT_EQ(file.file.State(), OpenState::ClosedFinal);
}

// Every way through an open and a close gives the block back and leaves no handle.
struct ResourceCase {
  const char* name;
  // Runs after the door file has been put on the disk and before the open, so a row can remove or
  // replace that file or arrange a failure.
  std::function<void(sim::SimulatedPc&)> set_up;
  bool input;
};

class ResourceTest : public RecordFileTest, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(ResourceTest, BlockGivenBackAndNoHandleLeft) {
  pc.Disk().AddFile(kDoorPath, "line\r\n");
  GetParam().set_up(pc);
  NamedFile file(GetParam().input ? "\\ZELK\\CHAIN.TXT" : "CHAIN.OUT", false);
  // The results of the reads, writes and the close are not looked at, because some rows make them
  // fail. What counts is that nothing is held afterwards, on whichever path the calls ended.
  if (Open(file.file, GetParam().input) == kCallSucceeded) {
    if (GetParam().input) {
      Read(file.file);
    } else {
      // Thirty lines make 2,159 bytes, more than two blocks, so DOS is asked to write before the
      // close. With 1,500 bytes free the first block fits and the second does not.
      for (int i = 0; i < 30; ++i) Write(file.file, std::string(70, 'w'));
    }
    Close(file.file);
  }
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
  EXPECT_FALSE(file.file.IsOpen());
}

// The rows fail at successive points: the open itself, the look at what the file holds, a write,
// and the seek before a repeated write. The first two rows are the plain paths on which nothing
// fails.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResourceTest,
    ::testing::Values(
        ResourceCase{"InputRead", [](sim::SimulatedPc&) {}, true},
        ResourceCase{"OutputWritten", [](sim::SimulatedPc&) {}, false},
        ResourceCase{"InputMissing", [](sim::SimulatedPc& pc) { pc.Disk().RemoveFile(kDoorPath); },
                     true},
        ResourceCase{"InputRefused",
                     [](sim::SimulatedPc& pc) {
                       pc.AddFault({Service::OpenFile, 1, dos::kAccessDenied, false});
                     },
                     true},
        ResourceCase{"InputHeader",
                     [](sim::SimulatedPc& pc) {
                       pc.Disk().AddFile(kDoorPath, std::string("F\x1A\x10\x00", 4));
                     },
                     true},
        ResourceCase{"OutputProtected",
                     [](sim::SimulatedPc& pc) { pc.Disk().AddFile(kOutPath, "X\x1A"); }, false},
        ResourceCase{"OutputRefused",
                     [](sim::SimulatedPc& pc) { pc.Disk().SetWriteProtected('C'); }, false},
        ResourceCase{"OutputDiskFull",
                     [](sim::SimulatedPc& pc) { pc.Disk().SetBytesLeft('C', 1500); }, false},
        ResourceCase{"OutputWriteRefused",
                     [](sim::SimulatedPc& pc) {
                       pc.AddFault({Service::WriteFile, 1, dos::kGeneralFailure, true});
                     },
                     false},
        ResourceCase{"OutputSeekRefused",
                     [](sim::SimulatedPc& pc) {
                       // Only a block whose write was cut short needs a seek.
                       pc.AddShortWrite({1, 100, false});
                       pc.AddFault({Service::SeekFile, 1, dos::kGeneralFailure, true});
                     },
                     false}),
    ::kvasdorn::testing_support::RowName());

// A read DOS refuses must never pass for the end of the file: the door file would then
// be replaced by a copy cut short.
TEST_F(RecordFileTest, ReadErrorAtOpenFailsTheOpen) {
  pc.Disk().AddFile(kDoorPath, "first\r\nsecond\r\n");
  pc.AddFault({Service::ReadFile, 2, dos::kGeneralFailure, false});  // the first block
  NamedFile door("\\ZELK\\CHAIN.TXT");
  EXPECT_EQ(Open(door.file, true), kCallFailed);
  EXPECT_EQ(door.file.Status(), kStatusOtherRefusal);
  // The first block is read as part of the open, so its failure must undo the open: the handle is
  // closed and the memory given back, with no close from the caller.
  EXPECT_FALSE(door.file.IsOpen());
  EXPECT_EQ(pc.Disk().OpenHandles(), 0u);
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
}

TEST_F(RecordFileTest, ReadErrorInALaterBlockFailsTheRead) {
  std::string door_bytes;
  for (int line = 0; line < 100; ++line) door_bytes += "0123456789012345678\r\n";  // 2,100 bytes
  pc.Disk().AddFile(kDoorPath, door_bytes);
  // The third read is the second block: the look at the header is the first and the first block
  // the second. The open is over by then, so the error has to come out of a read.
  pc.AddFault({Service::ReadFile, 3, dos::kAccessDenied, false});  // the second block
  NamedFile door("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  CallStatus status = kCallSucceeded;
  int lines = 0;
  while ((status = Read(door.file)) == kCallSucceeded) ++lines;
  // The reason for the refusal, not the end-of-file status, is what tells the caller that the copy
  // is incomplete.
  EXPECT_EQ(door.file.Status(), kStatusNoAccess);
  // At 21 bytes a line, 48 whole lines fit in the first block, so the reading stops near the
  // middle of the file.
  EXPECT_LT(lines, 100);
}

TEST_F(RecordFileTest, DeviceInformationAskedForTheOpenedHandle) {
  pc.Disk().AddFile(kDoorPath, "x");
  NamedFile door("\\ZELK\\CHAIN.TXT");
  ASSERT_EQ(Open(door.file, true), kCallSucceeded);
  ASSERT_EQ(pc.CallsOf(Service::GetDeviceInformation).size(), 1u);
  // The two handles are compared in the call log, so asking about some other handle would be
  // noticed.
  EXPECT_EQ(pc.CallsOf(Service::GetDeviceInformation)[0].handle,
            pc.CallsOf(Service::OpenFile)[0].handle);
}

TEST(StopProgramWalkTest, ClosesOpenFilesNewestFirstWithFinalClose) {
  sim::SimulatedPc pc;
  pc.Disk().AddFile(kDoorPath, "a\r\nb\r\n");
  NamedFile door("\\ZELK\\CHAIN.TXT", true);
  NamedFile out("CHAIN.OUT", true, 9);
  dos::Handle door_handle = 0;
  // The files are declared outside the run because their states are examined after it has ended.
  // Both are still open when the program stops, the door file at its end and the output with its
  // two lines not yet on the disk.
  const int status = pc.Run([&](ProcessState& process) {
    OpenInput(process, door.file, kOpenSite);
    OpenOutput(process, out.file, kOpenSite);
    // The handle is taken from the log now, to tell the two closes apart later.
    door_handle = pc.CallsOf(Service::OpenFile)[0].handle;
    while (ReadNext(process, door.file, kReadSite) == kCallSucceeded) {
      out.file.RecordToChange() = door.file.Record();
      WriteRecord(process, out.file, kRecordLength, kWriteSite);
    }
    StopProgram(process, kStopSite);
  });
  EXPECT_EQ(status, 0);
  // The stop must write out the waiting block and the end mark, not merely close the handle, or
  // both lines would be lost.
  EXPECT_EQ(pc.Disk().File(kOutPath), "a\r\nb\r\x1A") << "the final close ends the file";
  EXPECT_EQ(door.file.State(), OpenState::ClosedFinal);
  EXPECT_EQ(out.file.State(), OpenState::ClosedFinal);
  const std::vector<sim::Call> closes = pc.CallsOf(Service::CloseFile);
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_NE(closes[0].handle, door_handle) << "CHAIN.OUT, opened last, is closed first";
  EXPECT_EQ(closes[1].handle, door_handle);
  EXPECT_EQ(pc.Disk().OpenHandles(), 0u);
  EXPECT_EQ(pc.LiveMemoryBlocks(), 0u);
  // A stop with nothing wrong prints no message.
  EXPECT_EQ(pc.Output(dos::kStandardError), "");
}

TEST(StopProgramWalkTest, SkipsFilesTheProgramClosed) {
  sim::SimulatedPc pc;
  pc.Disk().AddFile(kDoorPath, "a\r\n");
  NamedFile door("\\ZELK\\CHAIN.TXT", true);
  NamedFile out("CHAIN.OUT", true, 9);
  const int status = pc.Run([&](ProcessState& process) {
    OpenInput(process, door.file, kOpenSite);
    OpenOutput(process, out.file, kOpenSite);
    CloseFile(process, door.file, CloseKind::OrdinaryClose, kCloseSite);
    // The code set here must come through the stop and the closing of the files unchanged, as the
    // result of the run.
    process.return_code = 7;
    StopProgram(process, kStopSite);
  });
  EXPECT_EQ(status, 7);
  // The stop passes over this file: it stays closed the ordinary way and is not turned into a
  // final close.
  EXPECT_EQ(door.file.State(), OpenState::ClosedOrdinary);
  EXPECT_EQ(out.file.State(), OpenState::ClosedFinal);
  // One close by the program and one by the stop. A third would mean that the door file had been
  // closed twice.
  EXPECT_EQ(pc.CallsOf(Service::CloseFile).size(), 2u);
  EXPECT_EQ(pc.Disk().File(kOutPath), "\x1A");
}

}  // namespace
}  // namespace kvasdorn
