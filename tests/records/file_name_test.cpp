// Resolving a name field into the DOS path and the name parts, and the short name that
// messages show.
#include "records/file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/drive_letter.h"
#include "support/row_name.h"

namespace kvasdorn {
namespace {

using ::kvasdorn::testing_support::PrintTo;

using dos::kDriveIndexC;
// Drive indexes count from 1 for A, so this is 1 and kDriveIndexC is 3, which are the numbers the
// rows expect in the drive part.
constexpr std::uint8_t kDriveIndexA = dos::DriveIndexOfLetter('A');

// The expected outcome in a form that is easy to write in a table. Name and extension are given at
// full width with their padding blanks, because the test compares the whole arrays and not just
// the typed characters.
struct Resolved {
  std::string dos_path;
  std::uint8_t drive;
  std::string name;       // 8 characters
  std::string extension;  // 3 characters
};

struct ResolveCase {
  const char* name;
  // The string's size is the width of the field, so a row can hold zero bytes and text after them,
  // or end without any zero.
  std::string field;
  std::uint8_t current_drive;
  std::optional<Resolved> expected;  // empty: the name is invalid
};

class ResolveFileNameTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveFileNameTest, GivesPathAndNamePartsOrNothing) {
  const ResolveCase& row = GetParam();
  const std::optional<ResolvedName> resolved = ResolveFileName(row.field, row.current_drive);
  // Must be an ASSERT: if only one side had a value, the comparisons below would read through an
  // empty optional. Once it holds, testing resolved alone is enough to know that expected is
  // filled too.
  ASSERT_EQ(resolved.has_value(), row.expected.has_value());
  if (!resolved) return;
  EXPECT_EQ(resolved->dos_path, row.expected->dos_path);
  EXPECT_EQ(resolved->parts.drive, row.expected->drive);
  // The name parts carry no terminating zero, so the text is built from the array's bounds and
  // keeps the padding.
  EXPECT_EQ(std::string(resolved->parts.name.begin(), resolved->parts.name.end()),
            row.expected->name);
  EXPECT_EQ(std::string(resolved->parts.extension.begin(), resolved->parts.extension.end()),
            row.expected->extension);
}

// An 80-character field as the main procedure builds it: the name, then zero bytes.
std::string Field80(std::string_view name) {
  // The name may have at most 80 characters, as the copy has no bound of its own. It goes by the
  // view's length, so a zero inside a std::string argument is copied along with what follows it,
  // while a plain literal stops at its first zero.
  std::string field(80, '\0');
  std::copy(name.begin(), name.end(), field.begin());
  return field;
}

// One backslash, 61 letters and one backslash make 63 characters, the longest directory the rows
// accept. kDir64 has one letter more and is refused, so the pair pins the limit from both sides.
const std::string kDir63 = "\\" + std::string(61, 'D') + "\\";
const std::string kDir64 = "\\" + std::string(62, 'D') + "\\";

// The result for CHAIN.TXT on drive C, typed in upper case. Rows that vary only the directory or
// what follows the name need to state just the path.
Resolved DoorFile(std::string dos_path) { return {std::move(dos_path), 3, "CHAIN   ", "TXT"}; }

// Builds the table in two steps: fixed rows for the single rules, then three generated rows for
// each terminator, and one last row for the zero byte.
std::vector<ResolveCase> ResolveRows() {
  // The path is lowered as a whole and gets the current drive in front when the field names none,
  // while the name parts stay as typed: \Zelk\Chain.Txt gives c:\zelk\chain.txt with the parts
  // Chain and Txt. A missing extension still leaves the dot in the path, as in c:chain. for CHAIN.
  // Blanks after the name are accepted up to the end of the field or a zero, but not when more
  // text follows them.
  std::vector<ResolveCase> rows = {
      {"DoorFileOnCurrentDrive", Field80("\\ZELK\\CHAIN.TXT"), kDriveIndexC,
       DoorFile("c:\\zelk\\chain.txt")},
      {"FieldOfExactWidth", "CHAIN.OUT", kDriveIndexC,
       Resolved{"c:chain.out", 3, "CHAIN   ", "OUT"}},
      {"CurrentDriveA", "CHAIN.OUT", kDriveIndexA, Resolved{"a:chain.out", 1, "CHAIN   ", "OUT"}},
      {"DriveGiven", Field80("D:\\ZELK\\CHAIN.TXT"), kDriveIndexC,
       Resolved{"d:\\zelk\\chain.txt", 4, "CHAIN   ", "TXT"}},
      {"LowerCaseDriveGiven", Field80("a:CHAIN.TXT"), kDriveIndexC,
       Resolved{"a:chain.txt", 1, "CHAIN   ", "TXT"}},
      {"PathInLowerCaseNamePartsAsTyped", Field80("\\Zelk\\Chain.Txt"), kDriveIndexC,
       Resolved{"c:\\zelk\\chain.txt", 3, "Chain   ", "Txt"}},
      {"RelativeDirectory", Field80("ZELK\\CHAIN.TXT"), kDriveIndexC,
       DoorFile("c:zelk\\chain.txt")},
      {"DirectoryOf63", Field80(kDir63 + "CHAIN.TXT"), kDriveIndexC,
       DoorFile("c:\\" + std::string(61, 'd') + "\\chain.txt")},
      {"DirectoryOf64", Field80(kDir64 + "CHAIN.TXT"), kDriveIndexC, std::nullopt},
      {"DotInDirectory", Field80("\\ZELK.BBS\\CHAIN.TXT"), kDriveIndexC,
       DoorFile("c:\\zelk.bbs\\chain.txt")},
      {"NameOf8", Field80("ABCDEFGH.TXT"), kDriveIndexC,
       Resolved{"c:abcdefgh.txt", 3, "ABCDEFGH", "TXT"}},
      {"NameOf9", Field80("ABCDEFGHI.TXT"), kDriveIndexC, std::nullopt},
      {"ExtensionOf4", Field80("CHAIN.TEXT"), kDriveIndexC, std::nullopt},
      {"ExtensionOf1", Field80("CHAIN.T"), kDriveIndexC,
       Resolved{"c:chain.t", 3, "CHAIN   ", "T  "}},
      {"NoExtensionKeepsDot", Field80("CHAIN"), kDriveIndexC,
       Resolved{"c:chain.", 3, "CHAIN   ", "   "}},
      {"BlankExtensionKeepsDot", Field80("CHAIN."), kDriveIndexC,
       Resolved{"c:chain.", 3, "CHAIN   ", "   "}},
      {"BlankAfterDirectory", Field80("\\ZELK\\ CHAIN.TXT"), kDriveIndexC, std::nullopt},
      {"DirectoryWithoutName", Field80("\\ZELK\\"), kDriveIndexC, std::nullopt},
      {"EmptyField", Field80(""), kDriveIndexC, std::nullopt},
      {"DriveWithoutName", Field80("C:"), kDriveIndexC, std::nullopt},
      {"ExtensionWithoutName", Field80(".TXT"), kDriveIndexC, std::nullopt},
      {"SecondDotAfterExtensionRefused", Field80("CHAIN.TXT.BAK"), kDriveIndexC, std::nullopt},
      {"BlanksBeforeFieldEndAccepted", "CHAIN.TXT  ", kDriveIndexC, DoorFile("c:chain.txt")},
      {"BlanksBeforeZeroAccepted", Field80("CHAIN.TXT  "), kDriveIndexC, DoorFile("c:chain.txt")},
      {"AnythingAfterZeroIsNoPartOfName", Field80(std::string("CHAIN.TXT\0X;Y", 13)), kDriveIndexC,
       DoorFile("c:chain.txt")},
      {"BlankThenMoreRefused", Field80("CHAIN.TXT X"), kDriveIndexC, std::nullopt},
      {"BlankAfterNameWithoutExtensionThenMoreRefused", Field80("\\ZELK\\CHAIN X"), kDriveIndexC,
       std::nullopt},
      {"QuestionMarkRefused", Field80("CHAIN.T?T"), kDriveIndexC, std::nullopt},
      {"StarRefused", Field80("CH*.TXT"), kDriveIndexC, std::nullopt},
      {"BracketAfterExtensionRefused", Field80("CHAIN.TXT[R]"), kDriveIndexC, std::nullopt},
      {"BracketAfterNameRefused", Field80("CHAIN[R]"), kDriveIndexC, std::nullopt},
  };
  // Every terminator ends the name or the extension; when anything follows it, the name
  // read would not be the whole name that COPY is given, so the name is refused.
  const std::vector<std::pair<const char*, char>> terminators = {
      {"Control", '\x01'}, {"Blank", ' '},     {"High", '\x80'}, {"Top", '\xFF'},
      {"Colon", ':'},      {"Semicolon", ';'}, {"Comma", ','},   {"Equals", '='},
      {"Plus", '+'},       {"Slash", '/'},     {"Quote", '"'},   {"Open", '['},
      {"Close", ']'},      {"Less", '<'},      {"Greater", '>'}, {"Bar", '|'},
  };
  static std::vector<std::string> names;  // row names must outlive the rows
  // The rows keep bare pointers into these strings. Reserving room for the three names per
  // terminator, 48 for the 16 listed, keeps the vector from moving its strings while it grows,
  // which could leave earlier rows with dangling pointers.
  names.reserve(3 * terminators.size());
  for (const auto& [label, terminator] : terminators) {
    // For the semicolon the field is \ZELK\CHAIN.TXT;X\Y, where the part before the terminator
    // would be a valid name by itself.
    names.push_back(std::string("RefusedWithMoreAfterExtension") + label);
    rows.push_back({names.back().c_str(),
                    Field80(std::string("\\ZELK\\CHAIN.TXT") + terminator + "X\\Y"), kDriveIndexC,
                    std::nullopt});
    // The same check without an extension, as in \ZELK\CHAIN;X, so the terminator is met while the
    // name is being read.
    names.push_back(std::string("RefusedWithMoreAfterName") + label);
    rows.push_back({names.back().c_str(), Field80(std::string("\\ZELK\\CHAIN") + terminator + "X"),
                    kDriveIndexC, std::nullopt});
    // A board directory cut by a terminator would have named a file beside it.
    names.push_back(std::string("RefusedWhenDirectoryIsCut") + label);
    // Here the terminator falls inside the directory: \Z;LK\CHAIN.TXT must not resolve to a file Z
    // in the root.
    rows.push_back({names.back().c_str(),
                    Field80(std::string("\\Z") + terminator + "LK\\CHAIN.TXT"), kDriveIndexC,
                    std::nullopt});
  }
  // The zero byte is the exception to the rows above: what follows it is ignored and the name
  // stands. The length of 19 is needed because the literal would otherwise end at its zero and the
  // trailing X\Y would never reach the field.
  rows.push_back({"ZeroEndsName", Field80(std::string("\\ZELK\\CHAIN.TXT\0X\\Y", 19)), kDriveIndexC,
                  DoorFile("c:\\zelk\\chain.txt")});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Fields, ResolveFileNameTest, ::testing::ValuesIn(ResolveRows()),
                         testing_support::RowName());

TEST(ResolveFileNameWidthTest, NeverReadsPastTheFieldsWidth) {
  const std::string text = "CHAIN.TXTJUNK";
  // The span covers CHAIN.TXT, 9 of the 13 characters, and no zero follows it. JUNK comes next in
  // memory, so reading one character too far would give a longer extension and the name would be
  // refused.
  const std::span<const char> field(text.data(), 9);
  const std::optional<ResolvedName> resolved = ResolveFileName(field, kDriveIndexC);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->dos_path, "c:chain.txt");
  EXPECT_FALSE(ResolveFileName(std::span<const char>(text.data(), 13), kDriveIndexC).has_value())
      << "the whole text has an extension of 7";
  // Six characters end right after the dot, so the extension is blank and the path keeps its dot.
  EXPECT_EQ(ResolveFileName(std::span<const char>(text.data(), 6), kDriveIndexC)->dos_path,
            "c:chain.");
}

TEST(NamesDriveTest, OnlyALetterAndAColonNameADrive) {
  // The letter must be the first character and the colon the second. A backslash before them, a
  // blank in place of the letter, or a field of one character names no drive.
  EXPECT_TRUE(NamesDrive(std::string_view("C:X")));
  EXPECT_TRUE(NamesDrive(std::string_view("c:")));
  EXPECT_FALSE(NamesDrive(std::string_view("\\C:")));
  EXPECT_FALSE(NamesDrive(std::string_view(" :X")));
  EXPECT_FALSE(NamesDrive(std::string_view("C")));
  EXPECT_FALSE(NamesDrive(std::string_view("CHAIN.TXT")));
}

struct ShortNameCase {
  const char* name;
  NameParts parts;
  std::string short_name;
};

class ShortNameTest : public ::testing::TestWithParam<ShortNameCase> {};

TEST_P(ShortNameTest, ShowsDriveNameAndExtension) {
  EXPECT_EQ(ShortNameOf(GetParam().parts), GetParam().short_name);
}

// Both arrays are filled with blanks first, so a shorter text leaves its padding behind it. The
// name may have at most 8 characters and the extension at most 3, since the copies do not check.
NameParts Parts(std::uint8_t drive, std::string_view name, std::string_view extension) {
  NameParts parts;
  parts.drive = drive;
  parts.name.fill(' ');
  parts.extension.fill(' ');
  std::copy(name.begin(), name.end(), parts.name.begin());
  std::copy(extension.begin(), extension.end(), parts.extension.begin());
  return parts;
}

// The short name is in upper case whatever the parts hold, and the padding is dropped. A blank
// extension drops the dot as well, unlike the DOS path, which keeps it: C:CHAIN here, c:chain.
// there.
INSTANTIATE_TEST_SUITE_P(
    Parts, ShortNameTest,
    ::testing::Values(ShortNameCase{"DoorFile", Parts(3, "CHAIN", "TXT"), "C:CHAIN.TXT"},
                      ShortNameCase{"DriveA", Parts(1, "CHAIN", "OUT"), "A:CHAIN.OUT"},
                      ShortNameCase{"UpperCased", Parts(3, "Chain", "txt"), "C:CHAIN.TXT"},
                      ShortNameCase{"BlankExtensionShowsNoDot", Parts(3, "CHAIN", ""), "C:CHAIN"},
                      ShortNameCase{"FullNameAndShortExtension", Parts(4, "ABCDEFGH", "T"),
                                    "D:ABCDEFGH.T"}),
    testing_support::RowName());

// Runs both functions in a row. The directories go into dos_path alone, so the short name made
// from the parts cannot show them, and the parts typed in lower case come out in upper case.
TEST(ShortNameTest, ResolvedNameShowsNoDirectory) {
  const std::optional<ResolvedName> resolved =
      ResolveFileName(Field80("\\zelk\\deep\\chain.txt"), kDriveIndexC);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(ShortNameOf(resolved->parts), "C:CHAIN.TXT");
}

}  // namespace
}  // namespace kvasdorn
