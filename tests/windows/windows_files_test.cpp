// The Windows host's file calls on real files: names, sharing, create against
// create-new, reads, writes, seeks and the errors DOS would give.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dos/windows/win32_api.h"
#include "dos/windows/windows_host.h"
#include "scratch_directory.h"
#include "support/row_name.h"

namespace kvasdorn::dos::windows {
namespace {

// The input file's access byte, and the look at an existing output file.
constexpr std::uint8_t kReadDenyWrite = kReadAccess | kDenyWrite;
constexpr std::uint8_t kReadDenyNone = kReadAccess | kDenyNone;
constexpr std::uint8_t kReadCompatibility = kReadAccess | kCompatibility;
constexpr std::uint8_t kReadWriteCompatibility = kReadWriteAccess | kCompatibility;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kInvalidAccess = 12;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The program hands the host resolved DOS paths: drive, lower case, backslashes.
std::string DosPath(const ScratchDirectory& scratch, std::string_view name) {
  std::string path = scratch.Path() + std::string(name);
  for (char& c : path) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return path;
}

// Another process's open of the same file, as Windows sees it.
HANDLE OpenElsewhere(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WindowsFilesTest : public testing::Test {
 protected:
  std::string Read(Handle handle, std::size_t most) {
    std::vector<std::uint8_t> buffer(most);
    const Outcome<std::uint16_t> read = host_.ReadFile(handle, buffer);
    EXPECT_FALSE(read.Failed());
    return std::string(buffer.begin(), buffer.begin() + read.value);
  }

  ScratchDirectory scratch_;
  WindowsHost host_;
};

TEST_F(WindowsFilesTest, CurrentDriveIsTheCurrentDirectorysLetter) {
  const char letter = scratch_.Path()[0];
  EXPECT_EQ(host_.GetCurrentDrive(), (letter | 0x20) - 'a');
}

TEST_F(WindowsFilesTest, CreateNewMakesAnUpperCaseFile) {
  const Outcome<Handle> created = host_.CreateNewFile(DosPath(scratch_, "chain.out"), 0);
  ASSERT_FALSE(created.Failed()) << created.error;
  EXPECT_EQ(created.value, 5) << "the first handle after the standard ones and AUX, PRN";
  EXPECT_EQ(host_.CloseFile(created.value), 0);
  EXPECT_EQ(scratch_.Listing(), "CHAIN.OUT");
}

TEST_F(WindowsFilesTest, CreateNewRefusesAnExistingFileAndLeavesIt) {
  WriteWholeFile(scratch_.Path() + "chain.out", "old");
  const Outcome<Handle> created = host_.CreateNewFile(DosPath(scratch_, "CHAIN.OUT"), 0);
  EXPECT_EQ(created.error, kFileExists);
  EXPECT_EQ(host_.GetExtendedError(), kFileExists);
  EXPECT_EQ(ReadWholeFile(scratch_.Path() + "chain.out"), "old");
}

TEST_F(WindowsFilesTest, CreateEmptiesAnExistingFileAndKeepsItsSpelling) {
  WriteWholeFile(scratch_.Path() + "Chain.Out", "old contents");
  const Outcome<Handle> created = host_.CreateFile(DosPath(scratch_, "chain.out"), 0);
  ASSERT_FALSE(created.Failed()) << created.error;
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("new")).value, 3);
  EXPECT_EQ(host_.CloseFile(created.value), 0);
  EXPECT_EQ(scratch_.Listing(), "Chain.Out");
  EXPECT_EQ(ReadWholeFile(scratch_.Path() + "Chain.Out"), "new");
}

TEST_F(WindowsFilesTest, OpenFindsAFileWhateverItsCase) {
  WriteWholeFile(scratch_.Path() + "Chain.Txt", "door");
  const Outcome<Handle> opened = host_.OpenFile(DosPath(scratch_, "chain.txt"), kReadDenyWrite);
  ASSERT_FALSE(opened.Failed()) << opened.error;
  EXPECT_EQ(Read(opened.value, 100), "door");
}

struct MissingCase {
  const char* name;
  const char* path;  // below the scratch directory
  std::uint16_t error;
};

class MissingTest : public WindowsFilesTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTest, OpenGivesDosError) {
  CreateDirectoryA((scratch_.Path() + "ZELK").c_str(), nullptr);
  const Outcome<Handle> opened = host_.OpenFile(DosPath(scratch_, GetParam().path), kReadDenyWrite);
  EXPECT_EQ(opened.error, GetParam().error);
  EXPECT_EQ(host_.GetExtendedError(), GetParam().error);
}

const MissingCase kMissingCases[] = {
    {"MissingFileIsFileNotFound", "zelk\\chain.txt", kFileNotFound},
    {"MissingDirectoryIsPathNotFound", "nosuch\\chain.txt", kPathNotFound},
    {"DirectoryIsAccessDenied", "zelk", kAccessDenied},
};

INSTANTIATE_TEST_SUITE_P(Rows, MissingTest, testing::ValuesIn(kMissingCases),
                         ::kvasdorn::testing_support::RowName());

TEST_F(WindowsFilesTest, CreateOfADirectoryIsAccessDenied) {
  CreateDirectoryA((scratch_.Path() + "CHAIN.OUT").c_str(), nullptr);
  EXPECT_EQ(host_.CreateFile(DosPath(scratch_, "chain.out"), 0).error, kAccessDenied);
}

TEST_F(WindowsFilesTest, DenyWriteKeepsOthersFromWritingButNotFromReading) {
  const std::string path = scratch_.Path() + "CHAIN.TXT";
  WriteWholeFile(path, "door");
  const Outcome<Handle> opened = host_.OpenFile(DosPath(scratch_, "chain.txt"), kReadDenyWrite);
  ASSERT_FALSE(opened.Failed()) << opened.error;

  const HANDLE writer = OpenElsewhere(path, GENERIC_WRITE);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  const HANDLE reader = OpenElsewhere(path, GENERIC_READ);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
}

TEST_F(WindowsFilesTest, DenyWriteIsRefusedWhileAnotherWrites) {
  const std::string path = scratch_.Path() + "CHAIN.TXT";
  WriteWholeFile(path, "door");
  const HANDLE writer = OpenElsewhere(path, GENERIC_WRITE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(host_.OpenFile(DosPath(scratch_, "chain.txt"), kReadDenyWrite).error,
            kSharingViolation);
  EXPECT_FALSE(host_.OpenFile(DosPath(scratch_, "chain.txt"), kReadDenyNone).Failed())
      << "deny-none minds no writer";
  CloseHandle(writer);
}

// One launch per working directory: what the program created stays held until it ends,
// closed or not, against another launch's create, which must not empty it; a reader that
// lets nobody write meanwhile, as CopyFile opens a COPY's source, still gets in.
TEST_F(WindowsFilesTest, CreatedFileIsHeldAgainstAnotherLaunchUntilTheProgramEnds) {
  const std::string path = scratch_.Path() + "CHAIN.OUT";
  for (const bool create_new : {true, false}) {
    SCOPED_TRACE(create_new ? "made by create-new" : "made by create");
    DeleteFileA(path.c_str());
    auto first = std::make_unique<WindowsHost>();
    const Outcome<Handle> created = create_new
                                        ? first->CreateNewFile(DosPath(scratch_, "chain.out"), 0)
                                        : first->CreateFile(DosPath(scratch_, "chain.out"), 0);
    ASSERT_FALSE(created.Failed()) << created.error;
    EXPECT_EQ(first->WriteFile(created.value, Bytes("first")).value, 5);
    EXPECT_EQ(first->CloseFile(created.value), 0);

    auto second = std::make_unique<WindowsHost>();
    EXPECT_EQ(second->CreateFile(DosPath(scratch_, "chain.out"), 0).error, kSharingViolation);
    EXPECT_EQ(ReadWholeFile(path), "first") << "the refused create emptied it";
    const HANDLE reader =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "a COPY could not read it: " << GetLastError();
    CloseHandle(reader);

    first.reset();
    const Outcome<Handle> after = second->CreateFile(DosPath(scratch_, "chain.out"), 0);
    ASSERT_FALSE(after.Failed()) << "still held after the end: " << after.error;
    EXPECT_EQ(ReadWholeFile(path), "") << "the create empties it once the hold is gone";
    EXPECT_EQ(second->CloseFile(after.value), 0);
  }
}

TEST_F(WindowsFilesTest, TheCreatorMayCreateItsFileAgain) {
  for (int round = 0; round < 2; ++round) {
    const Outcome<Handle> created = host_.CreateFile(DosPath(scratch_, "chain.out"), 0);
    ASSERT_FALSE(created.Failed()) << round << ": " << created.error;
    EXPECT_EQ(host_.CloseFile(created.value), 0);
  }
}

TEST_F(WindowsFilesTest, CompatibilityLetsOthersReadAndWrite) {
  WriteWholeFile(scratch_.Path() + "OTHER.TXT", "x");
  const Outcome<Handle> opened =
      host_.OpenFile(DosPath(scratch_, "other.txt"), kReadWriteCompatibility);
  ASSERT_FALSE(opened.Failed()) << opened.error;
  const HANDLE writer = OpenElsewhere(scratch_.Path() + "OTHER.TXT", GENERIC_WRITE);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(writer);
}

TEST_F(WindowsFilesTest, ReadOnlyOpenCannotWrite) {
  WriteWholeFile(scratch_.Path() + "CHAIN.TXT", "door");
  const Outcome<Handle> opened = host_.OpenFile(DosPath(scratch_, "chain.txt"), kReadCompatibility);
  ASSERT_FALSE(opened.Failed());
  EXPECT_EQ(host_.WriteFile(opened.value, Bytes("x")).error, kAccessDenied);
  EXPECT_EQ(ReadWholeFile(scratch_.Path() + "CHAIN.TXT"), "door");
}

TEST_F(WindowsFilesTest, UnknownAccessCodeIsInvalidAccess) {
  WriteWholeFile(scratch_.Path() + "CHAIN.TXT", "door");
  EXPECT_EQ(host_.OpenFile(DosPath(scratch_, "chain.txt"), 0x03).error, kInvalidAccess);
  EXPECT_EQ(host_.OpenFile(DosPath(scratch_, "chain.txt"), 0x50).error, kInvalidAccess);
}

TEST_F(WindowsFilesTest, WritesSeeksAndReadsBack) {
  const Outcome<Handle> created = host_.CreateFile(DosPath(scratch_, "chain.out"), 0);
  ASSERT_FALSE(created.Failed());
  const Handle handle = created.value;
  EXPECT_EQ(host_.WriteFile(handle, Bytes("ABCDEFGH")).value, 8);
  EXPECT_EQ(host_.SeekFile(handle, 2).value, 2u);
  EXPECT_EQ(host_.WriteFile(handle, Bytes("xy")).value, 2);
  EXPECT_EQ(host_.SeekFile(handle, 0).value, 0u);
  EXPECT_EQ(Read(handle, 100), "ABxyEFGH");
  EXPECT_EQ(Read(handle, 100), "") << "at the end a read gives no bytes";
  EXPECT_EQ(host_.SeekFile(handle, 6).value, 6u);
  EXPECT_EQ(Read(handle, 1), "G");
}

TEST_F(WindowsFilesTest, WriteOfNoBytesEndsTheFileThere) {
  const Outcome<Handle> created = host_.CreateFile(DosPath(scratch_, "chain.out"), 0);
  ASSERT_FALSE(created.Failed());
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("ABCDEFGH")).value, 8);
  EXPECT_EQ(host_.SeekFile(created.value, 3).value, 3u);
  EXPECT_EQ(host_.WriteFile(created.value, {}).value, 0);
  EXPECT_EQ(host_.CloseFile(created.value), 0);
  EXPECT_EQ(ReadWholeFile(scratch_.Path() + "CHAIN.OUT"), "ABC");
}

TEST_F(WindowsFilesTest, BytesPassUnchanged) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const Outcome<Handle> created = host_.CreateFile(DosPath(scratch_, "chain.out"), 0);
  ASSERT_FALSE(created.Failed());
  EXPECT_EQ(host_.WriteFile(created.value, Bytes(all)).value, 256);
  EXPECT_EQ(host_.CloseFile(created.value), 0);
  EXPECT_EQ(ReadWholeFile(scratch_.Path() + "CHAIN.OUT"), all);
}

TEST_F(WindowsFilesTest, DiskFileReportsItsDriveAndNoDeviceBits) {
  const Outcome<Handle> created = host_.CreateFile(DosPath(scratch_, "chain.out"), 0);
  ASSERT_FALSE(created.Failed());
  const Outcome<std::uint16_t> device = host_.GetDeviceInformation(created.value);
  ASSERT_FALSE(device.Failed());
  EXPECT_EQ(device.value & kDeviceIsCharacterDevice, 0);
  EXPECT_EQ(device.value, host_.GetCurrentDrive());
}

TEST_F(WindowsFilesTest, NulIsACharacterDeviceButNotTheConsole) {
  const Outcome<Handle> opened = host_.OpenFile("NUL", kReadWriteCompatibility);
  ASSERT_FALSE(opened.Failed()) << opened.error;
  const Outcome<std::uint16_t> device = host_.GetDeviceInformation(opened.value);
  ASSERT_FALSE(device.Failed());
  EXPECT_EQ(device.value & kDeviceIsCharacterDevice, kDeviceIsCharacterDevice);
  EXPECT_EQ(device.value & kDeviceIsStandardOutput, 0);
}

TEST_F(WindowsFilesTest, ClosedHandleIsInvalid) {
  const Outcome<Handle> created = host_.CreateFile(DosPath(scratch_, "chain.out"), 0);
  ASSERT_FALSE(created.Failed());
  EXPECT_EQ(host_.CloseFile(created.value), 0);
  EXPECT_EQ(host_.CloseFile(created.value), kInvalidHandle);
  std::vector<std::uint8_t> buffer(4);
  EXPECT_EQ(host_.ReadFile(created.value, buffer).error, kInvalidHandle);
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("x")).error, kInvalidHandle);
  EXPECT_EQ(host_.SeekFile(created.value, 0).error, kInvalidHandle);
  EXPECT_EQ(host_.GetDeviceInformation(created.value).error, kInvalidHandle);
  EXPECT_EQ(host_.GetExtendedError(), kInvalidHandle);
}

TEST_F(WindowsFilesTest, FifteenFilesAtMostAndNoFileMadeBeyond) {
  std::vector<Handle> handles;
  for (int i = 0; i < 15; ++i) {
    const std::string name = std::to_string(i) + ".tmp";
    const Outcome<Handle> created = host_.CreateNewFile(DosPath(scratch_, name), 0);
    ASSERT_FALSE(created.Failed()) << i << ": " << created.error;
    handles.push_back(created.value);
  }
  EXPECT_EQ(host_.CreateNewFile(DosPath(scratch_, "extra"), 0).error, kTooManyOpenFiles);
  EXPECT_EQ(GetFileAttributesA((scratch_.Path() + "EXTRA").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(host_.CloseFile(handles.back()), 0);
  EXPECT_FALSE(host_.CreateNewFile(DosPath(scratch_, "extra"), 0).Failed());
}

TEST_F(WindowsFilesTest, ReadOnlyAttributeIsKept) {
  const Outcome<Handle> created = host_.CreateNewFile(DosPath(scratch_, "ro.txt"), 0x01);
  ASSERT_FALSE(created.Failed()) << created.error;
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("x")).value, 1) << "the creator may write";
  EXPECT_EQ(host_.CloseFile(created.value), 0);
  const DWORD attributes = GetFileAttributesA((scratch_.Path() + "RO.TXT").c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
}

TEST_F(WindowsFilesTest, SeekToTheEndGivesTheSize) {
  const Outcome<Handle> created = host_.CreateFile(DosPath(scratch_, "chain.txt"), 0);
  ASSERT_FALSE(created.Failed()) << created.error;
  ASSERT_FALSE(host_.WriteFile(created.value, Bytes("twelve bytes")).Failed());
  ASSERT_FALSE(host_.SeekFile(created.value, 3).Failed());
  const Outcome<std::uint32_t> end = host_.SeekFileEnd(created.value);
  ASSERT_FALSE(end.Failed()) << end.error;
  EXPECT_EQ(end.value, 12u);
  EXPECT_EQ(host_.CloseFile(created.value), 0);
}

// The room the COPY needs is reckoned in the drive's own clusters.
TEST_F(WindowsFilesTest, FreeRoomOfTheCurrentDriveInClusters) {
  const Outcome<DiskSpace> space = host_.GetDiskFreeSpace(host_.GetCurrentDrive() + 1);
  ASSERT_FALSE(space.Failed()) << space.error;
  EXPECT_GE(space.value.cluster_bytes, 512u);
  EXPECT_GT(space.value.free_clusters, 0u) << "the scratch directory's disk has room";
}

TEST_F(WindowsFilesTest, FreeRoomOfNoDriveIsRefused) {
  constexpr std::uint8_t kDriveQ = 17;  // no drive Q: in the test's Wine or Windows
  if (GetLogicalDrives() & (1u << (kDriveQ - 1))) GTEST_SKIP() << "this machine has a Q:";
  EXPECT_TRUE(host_.GetDiskFreeSpace(kDriveQ).Failed());
}

}  // namespace
}  // namespace kvasdorn::dos::windows
