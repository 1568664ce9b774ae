// The DOS name mapping on real directories: case, byte order, blank extensions, drives,
// empty components, and what a new file is called.
#include "dos/posix_common/dos_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "posix/posix_test_support.h"
#include "support/row_name.h"

namespace kvasdorn::dos::posix {
namespace {

using testing_support::PrintTo;

using testing::MakeDirectory;
using testing::TempDir;
using testing::WriteFile;

struct MappingRow {
  const char* name;
  std::vector<std::string> entries;  // created first; a trailing "/" makes a directory
  std::string dos_path;              // "%D" stands for the scratch directory as a DOS path
  std::uint16_t error;               // 0: mapped
  std::string host_path;             // relative to the scratch directory; "%D" alone: itself
  bool exists;
  bool is_directory;
};

std::string AsDosPath(const std::string& host_path) {
  std::string dos = host_path;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

std::string Substitute(std::string text, const std::string& replacement) {
  const std::size_t at = text.find("%D");
  if (at != std::string::npos) text.replace(at, 2, replacement);
  return text;
}

class DosNamesTable : public ::testing::TestWithParam<MappingRow> {
 protected:
  void MakeEntries(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
      if (entry.ends_with('/')) {
        MakeDirectory(scratch_ / entry.substr(0, entry.size() - 1));
      } else {
        WriteFile(scratch_ / entry, entry);
      }
    }
  }
  TempDir scratch_;
};

TEST_P(DosNamesTable, MapsAsAFatDiskWould) {
  const MappingRow& row = GetParam();
  MakeEntries(row.entries);
  const Outcome<HostName> mapped =
      MapDosName(Substitute(row.dos_path, AsDosPath(scratch_.path())), scratch_.path());
  ASSERT_EQ(mapped.error, row.error);
  if (row.error != 0) return;
  const std::string expected = row.host_path == "%D" ? scratch_.path() : scratch_ / row.host_path;
  EXPECT_EQ(mapped.value.path, expected);
  EXPECT_EQ(mapped.value.exists, row.exists);
  EXPECT_EQ(mapped.value.is_directory, row.is_directory);
}

const MappingRow kMappingRows[] = {
    {"LowerCaseFindsUpperCaseFile", {"CHAIN.TXT"}, "chain.txt", 0, "CHAIN.TXT", true, false},
    {"UpperCaseFindsLowerCaseFile", {"chain.txt"}, "CHAIN.TXT", 0, "chain.txt", true, false},
    {"ExactSpellingWins",
     {"CHAIN.TXT", "Chain.txt", "chain.txt"},
     "chain.txt",
     0,
     "chain.txt",
     true,
     false},
    // Two spellings: the name written in upper case (as a COPY command line has it) must
    // find what the program's lower-case resolved path finds.
    {"UpperCaseAskedFindsLowerCaseSpellingFirst",
     {"CHAIN.TXT", "chain.txt"},
     "CHAIN.TXT",
     0,
     "chain.txt",
     true,
     false},
    {"UpperCaseAskedEntersLowerCaseDirectoryFirst",
     {"ZELK/", "zelk/", "ZELK/CHAIN.TXT", "zelk/CHAIN.TXT"},
     "ZELK\\CHAIN.TXT",
     0,
     "zelk/CHAIN.TXT",
     true,
     false},
    {"LowerCaseDirectoriesAllTheWay",
     {"zelk/", "zelk/door/", "zelk/door/CHAIN.TXT"},
     "ZELK\\DOOR\\chain.txt",
     0,
     "zelk/door/CHAIN.TXT",
     true,
     false},
    {"LowerCaseThenUpperCaseDirectory",
     {"zelk/", "zelk/DOOR/", "zelk/DOOR/X"},
     "zelk\\door\\x",
     0,
     "zelk/DOOR/X",
     true,
     false},
    // Directories spelled as asked: found with the file's own lookups, which say nothing of
    // another spelling of a directory on the way.
    {"MixedCaseFileInLowerCaseDirectory",
     {"zelk/", "zelk/Chain.Txt"},
     "ZELK\\CHAIN.TXT",
     0,
     "zelk/Chain.Txt",
     true,
     false},
    {"NewFileInLowerCaseDirectory",
     {"zelk/"},
     "zelk\\chain.out",
     0,
     "zelk/CHAIN.OUT",
     false,
     false},
    {"ExactDirectoryWinsOverTheOneHoldingTheFile",
     {"zelk/", "ZELK/", "ZELK/CHAIN.TXT"},
     "zelk\\chain.txt",
     0,
     "zelk/CHAIN.TXT",
     false,
     false},
    {"FirstInByteOrderWithoutExactMatch",
     {"cHAIN.TXT", "Chain.txt", "CHAIN.TXT"},
     "chain.txt",
     0,
     "CHAIN.TXT",
     true,
     false},
    {"NewFileIsUpperCase", {}, "chain.out", 0, "CHAIN.OUT", false, false},
    {"NewFileInMixedCaseDirectory",
     {"Zelk/"},
     "zelk\\chain.out",
     0,
     "Zelk/CHAIN.OUT",
     false,
     false},
    {"ExistingFileKeepsItsSpelling",
     {"Zelk/", "Zelk/Chain.Txt"},
     "ZELK\\CHAIN.TXT",
     0,
     "Zelk/Chain.Txt",
     true,
     false},
    {"BlankExtensionFileFoundWithoutDot", {"CHAIN"}, "chain.", 0, "CHAIN", true, false},
    {"BlankExtensionDirectoryFoundWithoutDot",
     {"ZELK/", "ZELK/X"},
     "zelk.\\x",
     0,
     "ZELK/X",
     true,
     false},
    {"NewBlankExtensionFileHasNoDot", {}, "new.", 0, "NEW", false, false},
    {"DirectoryIsReportedAsDirectory", {"Zelk/"}, "zelk", 0, "Zelk", true, true},
    {"DriveCIsTheWorkingDirectoryWithoutBackslash",
     {"CHAIN.TXT"},
     "c:chain.txt",
     0,
     "CHAIN.TXT",
     true,
     false},
    {"UpperCaseDriveLetter", {"CHAIN.TXT"}, "C:chain.txt", 0, "CHAIN.TXT", true, false},
    {"AbsolutePathFromTheRoot",
     {"ZELK/", "ZELK/CHAIN.TXT"},
     "%D\\zelk\\chain.txt",
     0,
     "ZELK/CHAIN.TXT",
     true,
     false},
    {"AbsolutePathWithDrive",
     {"ZELK/", "ZELK/CHAIN.TXT"},
     "c:%D\\zelk\\chain.txt",
     0,
     "ZELK/CHAIN.TXT",
     true,
     false},
    {"ParentDirectoryKeepsItsMeaning",
     {"ZELK/", "CHAIN.TXT"},
     "zelk\\..\\chain.txt",
     0,
     "ZELK/../CHAIN.TXT",
     true,
     false},
    {"ThisDirectoryKeepsItsMeaning", {"CHAIN.TXT"}, ".\\chain.txt", 0, "./CHAIN.TXT", true, false},
    {"EmptyPathIsTheWorkingDirectory", {}, "", 0, "%D", true, true},
    {"DriveAloneIsTheWorkingDirectory", {}, "c:", 0, "%D", true, true},
    {"ForwardSlashSeparatesAsOnDos", {"ZELK/", "ZELK/X"}, "zelk/x", 0, "ZELK/X", true, false},
    {"BytesAbove7FAreNotCaseFolded", {"\xC4.TXT"}, "\xE4.txt", 0, "\xE4.TXT", false, false},
    {"OtherDriveFindsNoPath", {"CHAIN.TXT"}, "d:chain.txt", kPathNotFound, "", false, false},
    {"OtherDriveWithRootFindsNoPath", {}, "A:\\x", kPathNotFound, "", false, false},
    {"EmptyComponentFindsNoPath",
     {"ZELK/", "ZELK/X"},
     "zelk\\\\x",
     kPathNotFound,
     "",
     false,
     false},
    {"TrailingBackslashFindsNoFile", {"ZELK/"}, "zelk\\", kPathNotFound, "", false, false},
    {"MissingDirectoryOnTheWay", {}, "nodir\\x", kPathNotFound, "", false, false},
    {"FileOnTheWayIsNoDirectory", {"CHAIN.TXT"}, "chain.txt\\x", kPathNotFound, "", false, false},
    {"LowerCaseFileOnTheWayIsNoDirectory",
     {"zelk/", "zelk/chain.txt"},
     "zelk\\chain.txt\\x",
     kPathNotFound,
     "",
     false,
     false},
    {"NameOfDotsOnlyFindsNoPath", {}, "...", kPathNotFound, "", false, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, DosNamesTable, ::testing::ValuesIn(kMappingRows),
                         ::kvasdorn::testing_support::RowName());

TEST(DosNames, RootAloneIsTheRootDirectory) {
  const Outcome<HostName> mapped = MapDosName("\\", ".");
  ASSERT_EQ(mapped.error, 0);
  EXPECT_EQ(mapped.value.path, "/");
  EXPECT_TRUE(mapped.value.is_directory);
}

TEST(DosNames, RelativeToDotGivesPathsRelativeToTheProcess) {
  TempDir scratch;
  WriteFile(scratch / "CHAIN.TXT", "x");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(scratch.path().c_str()), 0);
  const Outcome<HostName> mapped = MapDosName("chain.txt", ".");
  ASSERT_EQ(chdir(saved), 0);
  ASSERT_EQ(mapped.error, 0);
  EXPECT_EQ(mapped.value.path, "CHAIN.TXT");
  EXPECT_TRUE(mapped.value.exists);
}

// A directory that may be searched but not listed still gives the usual spellings.
TEST(DosNames, UnlistableDirectoryFindsExactAndUpperCaseSpellings) {
  TempDir scratch;
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  MakeDirectory(scratch / "ZELK", 0711);
  WriteFile(scratch / "ZELK/CHAIN.TXT", "x");
  WriteFile(scratch / "ZELK/Door.Txt", "x");
  // The same in a directory spelled as asked, which is found without a lookup of its own.
  MakeDirectory(scratch / "node", 0711);
  WriteFile(scratch / "node/CHAIN.TXT", "x");
  WriteFile(scratch / "node/Door.Txt", "x");
  const auto check = [&]() -> int {
    for (const char* directory : {"ZELK", "node"}) {
      const std::string dos_directory = std::string(directory) + "\\";
      const Outcome<HostName> upper = MapDosName(dos_directory + "chain.txt", scratch.path());
      const Outcome<HostName> mixed = MapDosName(dos_directory + "door.txt", scratch.path());
      if (upper.Failed() || !upper.value.exists) return 1;
      if (upper.value.path != scratch / (std::string(directory) + "/CHAIN.TXT")) return 2;
      if (mixed.Failed() || mixed.value.exists) return 3;  // not listable: not found
    }
    return 0;
  };
  const std::optional<int> result = testing::RunInChild(check, true);
  if (!result) GTEST_SKIP() << "cannot run a child as user " << testing::kNobody;
  EXPECT_EQ(*result, 0);
}

TEST(DosNames, UnsearchableDirectoryIsAccessDenied) {
  TempDir scratch;
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  MakeDirectory(scratch / "ZELK", 0700);
  WriteFile(scratch / "ZELK/CHAIN.TXT", "x");
  MakeDirectory(scratch / "node", 0700);  // spelled as asked
  WriteFile(scratch / "node/CHAIN.TXT", "x");
  const std::optional<int> result = testing::RunInChild(
      [&] {
        const std::uint16_t upper = MapDosName("zelk\\chain.txt", scratch.path()).error;
        const std::uint16_t exact = MapDosName("node\\chain.txt", scratch.path()).error;
        return upper == exact ? upper : 0;
      },
      true);
  if (!result) GTEST_SKIP() << "cannot run a child as user " << testing::kNobody;
  EXPECT_EQ(*result, kAccessDenied);
}

TEST(HostPaths, JoinAndDirectory) {
  EXPECT_EQ(JoinHostPath(".", "X"), "X");
  EXPECT_EQ(JoinHostPath("/", "srv"), "/srv");
  EXPECT_EQ(JoinHostPath("/srv/", "zelk"), "/srv/zelk");
  EXPECT_EQ(JoinHostPath("srv", "zelk"), "srv/zelk");
  EXPECT_EQ(HostDirectoryOf("CHAIN.OUT"), ".");
  EXPECT_EQ(HostDirectoryOf("/CHAIN.OUT"), "/");
  EXPECT_EQ(HostDirectoryOf("/srv/zelk/CHAIN.TXT"), "/srv/zelk");
}

}  // namespace
}  // namespace kvasdorn::dos::posix
