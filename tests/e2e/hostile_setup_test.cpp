// A board set up to mislead the program, end to end: two spellings of one name, links
// between the door file and CHAIN.OUT, devices and FIFOs where files belong, names cut by
// the file-name rules, a door file past 32-bit positions. Whatever the setup, the door
// file ends unchanged or as the corrected copy of exactly the file read, nothing else
// changes, and no run blocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/door_text.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using testing_support::AsChainOut;
using testing_support::AsDosText;
using testing_support::DoorLines;
using testing_support::FatalReport;
using testing_support::WithSpeed;

// Long enough for any of these runs; only a run that blocks comes near it.
constexpr unsigned kTimeLimitSeconds = 60;

class HostileSetupTest : public BoardTest {
 protected:
  HostileSetupTest() { time_limit_seconds_ = kTimeLimitSeconds; }

  RunResult Kvasdorn(const std::string& parameter) { return BoardTest::Kvasdorn({parameter}); }

  void ExpectFatal(const RunResult& result, const std::string& message, const std::string& offset) {
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.exit_status, 99);
    EXPECT_EQ(result.standard_error, FatalReport(message, offset));
    EXPECT_EQ(result.standard_output, "") << "no COPY ran";
  }
};

const std::vector<std::string> kRead = DoorLines(33, "19200", "2400");
const std::vector<std::string> kOther = DoorLines(34, "19200", "38400");

// --- Two spellings of one name: the COPY replaces the file that was read ---

struct SpellingCase {
  const char* name;
  std::string read;       // the entry the program's lookup finds
  std::string other;      // an entry of the same name in another case
  std::string parameter;  // the board directory below the temporary one
};

class TwoSpellingsTest : public HostileSetupTest,
                         public testing::WithParamInterface<SpellingCase> {};

TEST_P(TwoSpellingsTest, CopyReplacesTheFileThatWasRead) {
  const SpellingCase& row = GetParam();
  for (const std::string& path : {row.read, row.other}) {
    const std::size_t slash = path.find('/');
    if (slash != std::string::npos && !FileExists(dir_ / path.substr(0, slash))) {
      MakeDirectory(dir_ / path.substr(0, slash));
    }
  }
  WriteFile(dir_ / row.read, AsDosText(kRead));
  WriteFile(dir_ / row.other, AsDosText(kOther));
  const RunResult result = Kvasdorn(Board(row.parameter));
  EXPECT_EQ(result.exit_status, 6) << "the status comes from the file read";
  EXPECT_EQ(ReadFile(dir_ / row.read), AsChainOut(WithSpeed(kRead, "9600")));
  EXPECT_EQ(ReadFile(dir_ / row.other), AsDosText(kOther)) << "the other spelling is untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Names, TwoSpellingsTest,
    testing::Values(SpellingCase{"DoorFile", "ZELK/chain.txt", "ZELK/CHAIN.TXT", "ZELK"},
                    SpellingCase{"BoardDirectory", "zelk/CHAIN.TXT", "ZELK/CHAIN.TXT", "ZELK"},
                    SpellingCase{"BoardDirectoryWrittenInLowerCase", "zelk/CHAIN.TXT",
                                 "ZELK/CHAIN.TXT", "zelk"},
                    // Neither is spelled as the program asks: the first in byte order wins.
                    SpellingCase{"NeitherAsAskedFirstInByteOrder", "ZELK/Chain.txt",
                                 "ZELK/cHAIN.TXT", "ZELK"}),
    ::kvasdorn::testing_support::RowName());

TEST_F(HostileSetupTest, CopyInstallsTheChainOutThatWasWritten) {
  WriteFile(dir_ / "ZELK/CHAIN.TXT", AsDosText(kRead));
  WriteFile(dir_ / "NODE/chain.out", "stale lower\r\n\x1A");
  WriteFile(dir_ / "NODE/CHAIN.OUT", "stale upper\r\n\x1A");
  EXPECT_EQ(Kvasdorn(Board()).exit_status, 6);
  const std::string fixed = AsChainOut(WithSpeed(kRead, "9600"));
  EXPECT_EQ(ReadFile(dir_ / "NODE/chain.out"), fixed);
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), fixed);
  EXPECT_EQ(ReadFile(dir_ / "NODE/CHAIN.OUT"), "stale upper\r\n\x1A");
}

// --- Names the file-name rules end early: refused, nothing opened ---

TEST_F(HostileSetupTest, BoardDirectoryWithHighByteNamesNoFile) {
  MakeDirectory(dir_ / "Z\xE9LK");
  WriteFile(dir_ / "Z\xE9LK/CHAIN.TXT", AsDosText(kRead));
  WriteFile(dir_ / "Z", AsDosText(kOther));  // what the name cut at the byte would open
  const RunResult result = Kvasdorn(Board("Z\xE9LK"));
  ExpectFatal(result, "QV: File status 94 on <UNOPENED-FILE>", "0040");
  EXPECT_EQ(ReadFile(dir_ / "Z\xE9LK/CHAIN.TXT"), AsDosText(kRead));
  EXPECT_EQ(ReadFile(dir_ / "Z"), AsDosText(kOther));
  EXPECT_TRUE(ListDirectory(dir_ / "NODE").empty());
}

TEST_F(HostileSetupTest, ParameterEndingInQuotedDoorFileNamesNoFile) {
  WriteFile(dir_ / "ZELK/CHAIN.TXT", AsDosText(kRead));
  const RunResult result = Kvasdorn(Board() + "CHAIN.TXT\"");
  ExpectFatal(result, "QV: File status 94 on <UNOPENED-FILE>", "0040");
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), AsDosText(kRead));
}

// --- CHAIN.OUT that is the door file under another name ---

struct LinkCase {
  const char* name;
  bool symbolic;
};

class ChainOutLinkTest : public HostileSetupTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(ChainOutLinkTest, IsRefusedAndTheDoorFileKept) {
  const std::string door = dir_ / "ZELK/CHAIN.TXT";
  const std::vector<std::string> lines = DoorLines(60);
  WriteFile(door, AsDosText(lines));
  const std::string chain_out = dir_ / "NODE/CHAIN.OUT";
  ASSERT_EQ(GetParam().symbolic ? symlink(door.c_str(), chain_out.c_str())
                                : link(door.c_str(), chain_out.c_str()),
            0);
  ExpectFatal(Kvasdorn(Board()), "QV: File status 97 on C:CHAIN.OUT", "0046");
  EXPECT_EQ(ReadFile(door), AsDosText(lines));
}

INSTANTIATE_TEST_SUITE_P(Links, ChainOutLinkTest,
                         testing::Values(LinkCase{"Symbolic", true}, LinkCase{"Hard", false}),
                         ::kvasdorn::testing_support::RowName());

// --- Devices and FIFOs where the program's files belong ---

struct SpecialCase {
  const char* name;
  const char* device;  // CHAIN.OUT links to it; empty: a FIFO
};

class SpecialChainOutTest : public HostileSetupTest,
                            public testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialChainOutTest, IsRefusedAsAFile) {
  const std::string door = dir_ / "ZELK/CHAIN.TXT";
  WriteFile(door, AsDosText(kRead));
  const std::string chain_out = dir_ / "NODE/CHAIN.OUT";
  const std::string device = GetParam().device;
  ASSERT_EQ(
      device.empty() ? mkfifo(chain_out.c_str(), 0644) : symlink(device.c_str(), chain_out.c_str()),
      0);
  ExpectFatal(Kvasdorn(Board()), "QV: File status 91 on C:CHAIN.OUT", "0046");
  EXPECT_EQ(ReadFile(door), AsDosText(kRead));
}

INSTANTIATE_TEST_SUITE_P(Devices, SpecialChainOutTest,
                         testing::Values(SpecialCase{"NullDevice", "/dev/null"},
                                         SpecialCase{"ZeroDevice", "/dev/zero"},
                                         SpecialCase{"Fifo", ""}),
                         ::kvasdorn::testing_support::RowName());

TEST_F(HostileSetupTest, FifoAsDoorFileIsRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo((dir_ / "ZELK/CHAIN.TXT").c_str(), 0644), 0);
  ExpectFatal(Kvasdorn(Board()), "QV: File status 91 on C:CHAIN.TXT", "0040");
  EXPECT_TRUE(ListDirectory(dir_ / "NODE").empty());
}

// --- A door file that 32-bit positions cannot reach the end of ---

// 4 GiB, nearly all of it a hole: the lines, then zero bytes as one endless last line.
TEST_F(HostileSetupTest, DoorFileOfFourGibibytesIsRefusedNotWrapped) {
#ifndef KVASDORN_OPTIMISED_BUILD
  GTEST_SKIP() << "reading 4 GiB takes minutes without optimisation; the host's own tests "
                  "cover the refused read";
#endif
  const std::string door = dir_ / "ZELK/CHAIN.TXT";
  const std::string text = AsDosText(kRead);
  WriteFile(door, text);
  constexpr off_t kFourGibibytes = off_t{1} << 32;
  ASSERT_EQ(truncate(door.c_str(), kFourGibibytes), 0);
  ExpectFatal(Kvasdorn(Board()), "QV: File status 97 on C:CHAIN.TXT", "00A0");
  struct stat status {};
  ASSERT_EQ(stat(door.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, kFourGibibytes);
  const int descriptor = open(door.c_str(), O_RDONLY);
  std::string start(text.size(), '\0');
  EXPECT_EQ(read(descriptor, start.data(), start.size()), static_cast<ssize_t>(start.size()));
  close(descriptor);
  EXPECT_EQ(start, text);
}

}  // namespace
}  // namespace kvasdorn::e2e
