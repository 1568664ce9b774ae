// The POSIX host's file services on real directories: access bytes, create and
// create-new, directories as files, the errno table, full disks and device words.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/drive_letter.h"
#include "dos/posix/posix_host.h"
#include "posix/posix_test_support.h"
#include "support/row_name.h"

namespace kvasdorn::dos::posix {
namespace {

using testing_support::PrintTo;

using testing::FileExists;
using testing::MakeDirectory;
using testing::MountedTmpfs;
using testing::ReadFile;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteFile;

constexpr std::uint8_t kReadDenyWrite = kReadAccess | kDenyWrite;
constexpr std::uint8_t kReadCompatibility = kReadAccess | kCompatibility;
constexpr std::uint8_t kReadDenyNone = kReadAccess | kDenyNone;
constexpr std::uint16_t kInvalidAccessCode = 0x0C;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class PosixFiles : public ::testing::Test {
 protected:
  PosixFiles() : host_(HostStart{{}, {}, scratch_.path()}) {}

  std::string ReadAll(Handle handle) {
    std::string bytes;
    std::array<std::uint8_t, 512> block;
    for (;;) {
      const Outcome<std::uint16_t> got = host_.ReadFile(handle, block);
      if (got.Failed() || got.value == 0) return bytes;
      bytes.append(block.begin(), block.begin() + got.value);
    }
  }

  TempDir scratch_;
  PosixHost host_;
};

TEST_F(PosixFiles, OpenFindsFileIgnoringCaseAndReadsItsBytes) {
  WriteFile(scratch_ / "Chain.Txt", std::string("line\r\n\x1A\xFF", 8));
  const Outcome<Handle> opened = host_.OpenFile("c:chain.txt", kReadDenyWrite);
  ASSERT_FALSE(opened.Failed()) << opened.error;
  EXPECT_EQ(ReadAll(opened.value), std::string("line\r\n\x1A\xFF", 8));
  EXPECT_EQ(host_.CloseFile(opened.value), 0);
}

struct AccessRow {
  const char* name;
  std::uint8_t access;
  bool can_read;
  bool can_write;
};

class AccessBytes : public PosixFiles, public ::testing::WithParamInterface<AccessRow> {};

TEST_P(AccessBytes, LowThreeBitsGiveTheAccessMode) {
  WriteFile(scratch_ / "CHAIN.TXT", "abc");
  const Outcome<Handle> opened = host_.OpenFile("chain.txt", GetParam().access);
  ASSERT_FALSE(opened.Failed()) << opened.error;
  std::array<std::uint8_t, 3> into{};
  EXPECT_EQ(host_.ReadFile(opened.value, into).Failed(), !GetParam().can_read);
  ASSERT_FALSE(host_.SeekFile(opened.value, 0).Failed());
  EXPECT_EQ(host_.WriteFile(opened.value, Bytes("x")).Failed(), !GetParam().can_write);
  host_.CloseFile(opened.value);
}

const AccessRow kAccessRows[] = {
    {"ReadDenyWrite", kReadDenyWrite, true, false},
    {"ReadCompatibility", kReadCompatibility, true, false},
    {"ReadDenyNone", kReadDenyNone, true, false},
    {"WriteOnly", kWriteAccess, false, true},
    {"ReadWrite", kReadWriteAccess, true, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, AccessBytes, ::testing::ValuesIn(kAccessRows),
                         ::kvasdorn::testing_support::RowName());

TEST_F(PosixFiles, AccessModeThreeIsInvalid) {
  WriteFile(scratch_ / "CHAIN.TXT", "abc");
  EXPECT_EQ(host_.OpenFile("chain.txt", 0x03).error, kInvalidAccessCode);
  EXPECT_EQ(host_.GetExtendedError(), kInvalidAccessCode);
}

TEST_F(PosixFiles, OpenOfMissingFileIsFileNotFound) {
  EXPECT_EQ(host_.OpenFile("chain.txt", kReadDenyWrite).error, kFileNotFound);
  EXPECT_EQ(host_.GetExtendedError(), kFileNotFound);
}

TEST_F(PosixFiles, OpenInMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(host_.OpenFile("\\zelk-none\\chain.txt", kReadDenyWrite).error, kPathNotFound);
  EXPECT_EQ(host_.GetExtendedError(), kPathNotFound);
}

TEST_F(PosixFiles, OtherDriveIsPathNotFound) {
  EXPECT_EQ(host_.CreateFile("a:chain.out", 0).error, kPathNotFound);
  EXPECT_EQ(host_.GetExtendedError(), kPathNotFound);
}

TEST_F(PosixFiles, DirectoryCannotBeOpenedOrCreatedAsFile) {
  MakeDirectory(scratch_ / "Zelk");
  EXPECT_EQ(host_.OpenFile("zelk", kReadDenyWrite).error, kAccessDenied);
  EXPECT_EQ(host_.CreateFile("zelk", 0).error, kAccessDenied);
  EXPECT_EQ(host_.CreateNewFile("zelk", 0).error, kAccessDenied);
  EXPECT_EQ(host_.GetExtendedError(), kAccessDenied);
  EXPECT_TRUE(std::filesystem::is_directory(scratch_ / "Zelk"));
}

TEST_F(PosixFiles, CreateMakesNewFileUnderUpperCaseName) {
  const Outcome<Handle> created = host_.CreateFile("c:chain.out", 0);
  ASSERT_FALSE(created.Failed()) << created.error;
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("one\r")).value, 4);
  host_.CloseFile(created.value);
  EXPECT_EQ(EntriesOf(scratch_.path()), std::vector<std::string>{"CHAIN.OUT"});
  EXPECT_EQ(ReadFile(scratch_ / "CHAIN.OUT"), "one\r");
}

TEST_F(PosixFiles, CreateEmptiesExistingFileUnderItsHostName) {
  WriteFile(scratch_ / "Chain.Out", "old contents");
  const Outcome<Handle> created = host_.CreateFile("chain.out", 0);
  ASSERT_FALSE(created.Failed()) << created.error;
  host_.CloseFile(created.value);
  EXPECT_EQ(EntriesOf(scratch_.path()), std::vector<std::string>{"Chain.Out"});
  EXPECT_EQ(ReadFile(scratch_ / "Chain.Out"), "");
}

TEST_F(PosixFiles, CreateNewOnExistingFileIsFileExistsAndLeavesIt) {
  WriteFile(scratch_ / "CHAIN.OUT", "keep");
  EXPECT_EQ(host_.CreateNewFile("chain.out", 0).error, kFileExists);
  EXPECT_EQ(host_.GetExtendedError(), kFileExists);
  EXPECT_EQ(ReadFile(scratch_ / "CHAIN.OUT"), "keep");
}

TEST_F(PosixFiles, CreateNewMakesNewFileUnderUpperCaseName) {
  const Outcome<Handle> created = host_.CreateNewFile("zelk.out", 0);
  ASSERT_FALSE(created.Failed()) << created.error;
  host_.CloseFile(created.value);
  EXPECT_EQ(EntriesOf(scratch_.path()), std::vector<std::string>{"ZELK.OUT"});
}

TEST_F(PosixFiles, ReadOnlyAttributeMakesReadOnlyFileWithWritableHandle) {
  const Outcome<Handle> created = host_.CreateFile("chain.out", 0x01);
  ASSERT_FALSE(created.Failed()) << created.error;
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("ab")).value, 2);
  host_.CloseFile(created.value);
  struct stat status {};
  ASSERT_EQ(stat((scratch_ / "CHAIN.OUT").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0222, 0u);
}

TEST_F(PosixFiles, SeekWriteAndReadBack) {
  const Outcome<Handle> created = host_.CreateFile("chain.out", 0);
  ASSERT_FALSE(created.Failed());
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("0123456789")).value, 10);
  EXPECT_EQ(host_.SeekFile(created.value, 4).value, 4u);
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("ab")).value, 2);
  EXPECT_EQ(host_.SeekFile(created.value, 0).value, 0u);
  EXPECT_EQ(ReadAll(created.value), "0123ab6789");
  host_.CloseFile(created.value);
}

// The seek to the end moves the handle: the next seek to where it stood before must
// really go there.
TEST_F(PosixFiles, SeekToTheEndGivesTheSizeAndMovesTheHandle) {
  const Outcome<Handle> created = host_.CreateFile("chain.out", 0);
  ASSERT_FALSE(created.Failed());
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("0123456789")).value, 10);
  EXPECT_EQ(host_.SeekFile(created.value, 0).value, 0u);
  const Outcome<std::uint32_t> end = host_.SeekFileEnd(created.value);
  ASSERT_FALSE(end.Failed());
  EXPECT_EQ(end.value, 10u);
  EXPECT_EQ(host_.SeekFile(created.value, 0).value, 0u);
  EXPECT_EQ(ReadAll(created.value), "0123456789");
  host_.CloseFile(created.value);
}

TEST_F(PosixFiles, SizeOfFourGibibytesIsRefusedNotWrapped) {
  const Outcome<Handle> created = host_.CreateFile("chain.out", 0);
  ASSERT_FALSE(created.Failed());
  ASSERT_EQ(ftruncate(created.value, off_t{1} << 32), 0);
  const Outcome<std::uint32_t> end = host_.SeekFileEnd(created.value);
  EXPECT_TRUE(end.Failed());
  EXPECT_EQ(end.error, kGeneralFailure);
  host_.CloseFile(created.value);
}

// kvasdorn-command replaces the door file whole or not at all: the COPY always has room.
TEST_F(PosixFiles, FreeRoomIsAlwaysEnough) {
  const Outcome<DiskSpace> space = host_.GetDiskFreeSpace(kDriveIndexC + 1);
  ASSERT_FALSE(space.Failed());
  EXPECT_GE(std::uint64_t{space.value.cluster_bytes} * space.value.free_clusters,
            std::uint64_t{0xFFFFFFFF});
}

TEST_F(PosixFiles, WritingNoBytesCutsTheFileAtItsPosition) {
  const Outcome<Handle> created = host_.CreateFile("chain.out", 0);
  ASSERT_FALSE(created.Failed());
  ASSERT_FALSE(host_.WriteFile(created.value, Bytes("0123456789")).Failed());
  ASSERT_FALSE(host_.SeekFile(created.value, 3).Failed());
  const Outcome<std::uint16_t> written = host_.WriteFile(created.value, {});
  EXPECT_FALSE(written.Failed());
  EXPECT_EQ(written.value, 0);
  host_.CloseFile(created.value);
  EXPECT_EQ(ReadFile(scratch_ / "CHAIN.OUT"), "012");
}

TEST_F(PosixFiles, ExtendedErrorStaysUntilTheNextFailure) {
  EXPECT_EQ(host_.OpenFile("missing.txt", kReadDenyWrite).error, kFileNotFound);
  const Outcome<Handle> created = host_.CreateFile("chain.out", 0);
  ASSERT_FALSE(created.Failed());
  host_.CloseFile(created.value);
  EXPECT_EQ(host_.GetExtendedError(), kFileNotFound);
  EXPECT_EQ(host_.CreateNewFile("chain.out", 0).error, kFileExists);
  EXPECT_EQ(host_.GetExtendedError(), kFileExists);
}

TEST_F(PosixFiles, CloseOfUnknownHandleIsGeneralFailure) {
  EXPECT_EQ(host_.CloseFile(4000), kGeneralFailure);
  EXPECT_EQ(host_.GetExtendedError(), kGeneralFailure);
}

TEST_F(PosixFiles, CurrentDriveIsC) { EXPECT_EQ(host_.GetCurrentDrive(), kDriveIndexC); }

// --- The errno table on real refusals ---

TEST_F(PosixFiles, NameTooLongWhenCreatingIsPathNotFound) {
  EXPECT_EQ(host_.CreateFile(std::string(300, 'n'), 0).error, kPathNotFound);
}

TEST_F(PosixFiles, SymlinkLoopIsPathNotFound) {
  ASSERT_EQ(symlink("LOOP", (scratch_ / "LOOP").c_str()), 0);
  EXPECT_EQ(host_.OpenFile("loop", kReadDenyWrite).error, kPathNotFound);
  EXPECT_EQ(host_.OpenFile("loop\\x", kReadDenyWrite).error, kPathNotFound);
}

TEST_F(PosixFiles, OutOfHandlesIsTooManyOpenFiles) {
  WriteFile(scratch_ / "CHAIN.TXT", "x");
  const std::optional<int> result = RunInChild(
      [&] {
        // A sanitized build checks the host's type on its first refusal, with a pipe of
        // its own: let that happen while descriptors are still there.
        if (!host_.OpenFile("missing.txt", kReadDenyWrite).Failed()) return 253;
        const rlimit few{8, 8};
        if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 254;
        for (int i = 0; i < 16; ++i) {
          const Outcome<Handle> opened = host_.OpenFile("chain.txt", kReadDenyWrite);
          if (opened.Failed()) return static_cast<int>(opened.error);
        }
        return 0;
      },
      false);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, kTooManyOpenFiles);
}

class PosixFilesAsNobody : public PosixFiles {
 protected:
  void SetUp() override { ASSERT_EQ(chmod(scratch_.path().c_str(), 0755), 0); }
  void ExpectAsNobody(const std::function<int()>& check, int expected) {
    const std::optional<int> result = RunInChild(check, true);
    if (!result) GTEST_SKIP() << "cannot run a child as user " << testing::kNobody;
    EXPECT_EQ(*result, expected);
  }
};

TEST_F(PosixFilesAsNobody, FileWithoutPermissionIsAccessDenied) {
  WriteFile(scratch_ / "CHAIN.TXT", "secret");
  ASSERT_EQ(chmod((scratch_ / "CHAIN.TXT").c_str(), 0600), 0);
  ExpectAsNobody([&] { return host_.OpenFile("chain.txt", kReadDenyWrite).error; }, kAccessDenied);
}

TEST_F(PosixFilesAsNobody, CreateInUnwritableDirectoryIsAccessDenied) {
  ExpectAsNobody([&] { return host_.CreateFile("chain.out", 0).error; }, kAccessDenied);
  EXPECT_FALSE(FileExists(scratch_ / "CHAIN.OUT"));
}

TEST_F(PosixFilesAsNobody, CreateOverUnwritableFileIsAccessDeniedAndKeepsIt) {
  WriteFile(scratch_ / "CHAIN.OUT", "keep");
  ASSERT_EQ(chmod((scratch_ / "CHAIN.OUT").c_str(), 0644), 0);
  ExpectAsNobody([&] { return host_.CreateFile("chain.out", 0).error; }, kAccessDenied);
  EXPECT_EQ(ReadFile(scratch_ / "CHAIN.OUT"), "keep");
}

TEST_F(PosixFiles, RunningProgramOpenedForWritingIsSharingViolation) {
  std::string program = scratch_ / "SLEEPER";
  std::filesystem::copy_file("/bin/sleep", program);
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  std::string seconds = "1000";
  std::array<char*, 3> argv{program.data(), seconds.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), nullptr), 0);
  const Outcome<Handle> opened = host_.OpenFile("sleeper", kWriteAccess);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(opened.error, kSharingViolation);
}

class PosixFilesOnTmpfs : public PosixFiles {
 protected:
  // False where no tmpfs can be mounted (without root); the test then skips itself, as
  // a skip inside this helper would not end it.
  bool Mounted(const std::string& options, bool read_only = false) {
    mount_ = MountedTmpfs::Mount(scratch_ / "DISK", options, read_only);
    return mount_ != nullptr;
  }
  std::unique_ptr<MountedTmpfs> mount_;
};

constexpr const char* kTmpfsNeedsRoot = "mounting a tmpfs needs root";

TEST_F(PosixFilesOnTmpfs, ReadOnlyDiskIsWriteProtected) {
  if (!Mounted("size=64k", true)) GTEST_SKIP() << kTmpfsNeedsRoot;
  EXPECT_EQ(host_.CreateFile("disk\\chain.out", 0).error, kWriteProtected);
  EXPECT_EQ(host_.GetExtendedError(), kWriteProtected);
}

TEST_F(PosixFilesOnTmpfs, NoFreeDirectoryEntryWhenCreatingIsAccessDenied) {
  if (!Mounted("size=64k,nr_inodes=3")) GTEST_SKIP() << kTmpfsNeedsRoot;
  std::uint16_t error = 0;
  for (int i = 0; i < 8 && error == 0; ++i) {
    const Outcome<Handle> created = host_.CreateFile("disk\\f" + std::to_string(i), 0);
    if (created.Failed())
      error = created.error;
    else
      host_.CloseFile(created.value);
  }
  EXPECT_EQ(error, kAccessDenied);
}

TEST_F(PosixFilesOnTmpfs, FullDiskIsShortWriteWithoutError) {
  if (!Mounted("size=64k")) GTEST_SKIP() << kTmpfsNeedsRoot;
  const Outcome<Handle> created = host_.CreateFile("disk\\chain.out", 0);
  ASSERT_FALSE(created.Failed()) << created.error;
  const std::string block(16 * 1024, 'x');
  bool cut_short = false;
  for (int i = 0; i < 16 && !cut_short; ++i) {
    const Outcome<std::uint16_t> written = host_.WriteFile(created.value, Bytes(block));
    ASSERT_FALSE(written.Failed()) << written.error;
    cut_short = written.value < block.size();
  }
  EXPECT_TRUE(cut_short);
  const Outcome<std::uint16_t> after = host_.WriteFile(created.value, Bytes(block));
  EXPECT_FALSE(after.Failed()) << after.error;
  EXPECT_EQ(after.value, 0);
  host_.CloseFile(created.value);
}

// --- Device information ---

TEST_F(PosixFiles, DiskFileHasDriveNumberAndNoDeviceBit) {
  WriteFile(scratch_ / "CHAIN.TXT", "x");
  const Outcome<Handle> opened = host_.OpenFile("chain.txt", kReadDenyWrite);
  ASSERT_FALSE(opened.Failed());
  const Outcome<std::uint16_t> word = host_.GetDeviceInformation(opened.value);
  host_.CloseFile(opened.value);
  ASSERT_FALSE(word.Failed());
  EXPECT_EQ(word.value & kDeviceIsCharacterDevice, 0);
  EXPECT_EQ(word.value & 0x3F, kDriveIndexC);
}

TEST_F(PosixFiles, NullDeviceIsCharacterDeviceButNotTheConsole) {
  const int null_device = open("/dev/null", O_WRONLY);
  ASSERT_GE(null_device, 0);
  const Outcome<std::uint16_t> word = host_.GetDeviceInformation(null_device);
  close(null_device);
  ASSERT_FALSE(word.Failed());
  EXPECT_NE(word.value & kDeviceIsCharacterDevice, 0);
  EXPECT_EQ(word.value & kDeviceIsStandardOutput, 0);
}

TEST_F(PosixFiles, PipeIsNotTheConsole) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const Outcome<std::uint16_t> word = host_.GetDeviceInformation(ends[1]);
  close(ends[0]);
  close(ends[1]);
  ASSERT_FALSE(word.Failed());
  EXPECT_EQ(word.value & kDeviceIsStandardOutput, 0);
}

TEST_F(PosixFiles, TerminalIsTheConsoleDevice) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  const Outcome<std::uint16_t> word = host_.GetDeviceInformation(terminal);
  close(terminal);
  close(master);
  ASSERT_FALSE(word.Failed());
  EXPECT_NE(word.value & kDeviceIsCharacterDevice, 0);
  EXPECT_NE(word.value & kDeviceIsStandardOutput, 0);
}

TEST_F(PosixFiles, DeviceInformationOfClosedHandleFails) {
  EXPECT_EQ(host_.GetDeviceInformation(4000).error, kGeneralFailure);
}

}  // namespace
}  // namespace kvasdorn::dos::posix

namespace kvasdorn::dos::posix {
namespace {

using testing_support::PrintTo;

// --- The program's deny-write files, regular files only, 32-bit positions ---

TEST_F(PosixFiles, FileOpenDenyWriteRefusesWritingUnderAnyName) {
  WriteFile(scratch_ / "CHAIN.TXT", "door");
  ASSERT_EQ(link((scratch_ / "CHAIN.TXT").c_str(), (scratch_ / "HARD.OUT").c_str()), 0);
  ASSERT_EQ(symlink("CHAIN.TXT", (scratch_ / "SOFT.OUT").c_str()), 0);
  const Outcome<Handle> door = host_.OpenFile("chain.txt", kReadDenyWrite);
  ASSERT_FALSE(door.Failed());
  for (const char* name : {"hard.out", "soft.out", "chain.txt"}) {
    EXPECT_EQ(host_.CreateFile(name, 0).error, kSharingViolation) << name;
    EXPECT_EQ(host_.GetExtendedError(), kSharingViolation) << name;
    EXPECT_EQ(host_.OpenFile(name, kWriteAccess).error, kSharingViolation) << name;
    EXPECT_EQ(host_.OpenFile(name, kReadWriteAccess).error, kSharingViolation) << name;
  }
  const Outcome<Handle> reader = host_.OpenFile("hard.out", kReadDenyNone);
  EXPECT_FALSE(reader.Failed()) << "reading it stays allowed";
  host_.CloseFile(reader.value);
  EXPECT_EQ(ReadFile(scratch_ / "CHAIN.TXT"), "door") << "nothing was emptied";
  host_.CloseFile(door.value);
  const Outcome<Handle> created = host_.CreateFile("hard.out", 0);
  EXPECT_FALSE(created.Failed()) << "once closed, the rule no longer holds";
  host_.CloseFile(created.value);
  EXPECT_EQ(ReadFile(scratch_ / "CHAIN.TXT"), "");
}

TEST_F(PosixFiles, FileOpenWithoutDenyWriteMayBeWrittenUnderAnotherName) {
  WriteFile(scratch_ / "CHAIN.TXT", "door");
  ASSERT_EQ(link((scratch_ / "CHAIN.TXT").c_str(), (scratch_ / "HARD.OUT").c_str()), 0);
  const Outcome<Handle> door = host_.OpenFile("chain.txt", kReadCompatibility);
  ASSERT_FALSE(door.Failed());
  const Outcome<Handle> created = host_.CreateFile("hard.out", 0);
  EXPECT_FALSE(created.Failed());
  host_.CloseFile(created.value);
  host_.CloseFile(door.value);
}

struct SpecialRow {
  const char* name;
  const char* device;  // SPECIAL links to it; empty: SPECIAL is a FIFO
};

class SpecialFiles : public PosixFiles, public ::testing::WithParamInterface<SpecialRow> {};

// A FIFO with nobody at its other end would block an open for ever; the test would hang.
TEST_P(SpecialFiles, AreRefusedAsFilesWithoutBlocking) {
  const std::string special = scratch_ / "SPECIAL";
  const std::string device = GetParam().device;
  ASSERT_EQ(
      device.empty() ? mkfifo(special.c_str(), 0644) : symlink(device.c_str(), special.c_str()), 0);
  EXPECT_EQ(host_.OpenFile("special", kReadDenyWrite).error, kAccessDenied);
  EXPECT_EQ(host_.OpenFile("special", kReadWriteAccess).error, kAccessDenied);
  EXPECT_EQ(host_.CreateFile("special", 0).error, kAccessDenied);
  EXPECT_EQ(host_.CreateNewFile("special", 0).error, kFileExists);
  EXPECT_EQ(host_.GetExtendedError(), kFileExists);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpecialFiles,
                         ::testing::Values(SpecialRow{"NullDevice", "/dev/null"},
                                           SpecialRow{"ZeroDevice", "/dev/zero"},
                                           SpecialRow{"Fifo", ""}),
                         ::kvasdorn::testing_support::RowName());

constexpr std::uint32_t kLastBlock = 0xFFFFFC00;

// Sparse files: only the last kilobyte holds data.
TEST_F(PosixFiles, ReadPastTheLastPositionIsRefused) {
  WriteFile(scratch_ / "HUGE.TXT", "");
  ASSERT_EQ(truncate((scratch_ / "HUGE.TXT").c_str(), off_t{1} << 32), 0);
  const Outcome<Handle> opened = host_.OpenFile("huge.txt", kReadDenyWrite);
  ASSERT_FALSE(opened.Failed());
  std::array<std::uint8_t, 1024> block{};
  EXPECT_EQ(host_.SeekFile(opened.value, kLastBlock).value, kLastBlock);
  EXPECT_EQ(host_.ReadFile(opened.value, std::span(block).first(1023)).value, 1023)
      << "up to the last position";
  EXPECT_EQ(host_.SeekFile(opened.value, kLastBlock).value, kLastBlock);
  EXPECT_EQ(host_.ReadFile(opened.value, block).error, kGeneralFailure);
  EXPECT_EQ(host_.GetExtendedError(), kGeneralFailure);
  host_.CloseFile(opened.value);
}

TEST_F(PosixFiles, FileEndingAtTheLastPositionReadsToItsEnd) {
  WriteFile(scratch_ / "HUGE.TXT", "");
  ASSERT_EQ(truncate((scratch_ / "HUGE.TXT").c_str(), (off_t{1} << 32) - 1), 0);
  const Outcome<Handle> opened = host_.OpenFile("huge.txt", kReadDenyWrite);
  ASSERT_FALSE(opened.Failed());
  std::array<std::uint8_t, 1024> block{};
  ASSERT_FALSE(host_.SeekFile(opened.value, kLastBlock).Failed());
  EXPECT_EQ(host_.ReadFile(opened.value, block).value, 1023);
  EXPECT_EQ(host_.ReadFile(opened.value, block).value, 0) << "the end, not a refusal";
  host_.CloseFile(opened.value);
}

TEST_F(PosixFiles, WriteStopsAtTheLastPositionLikeAFullDisk) {
  const Outcome<Handle> created = host_.CreateFile("huge.out", 0);
  ASSERT_FALSE(created.Failed());
  const std::string bytes(2048, 'x');
  ASSERT_FALSE(host_.SeekFile(created.value, kLastBlock).Failed());
  const Outcome<std::uint16_t> written = host_.WriteFile(created.value, Bytes(bytes));
  EXPECT_FALSE(written.Failed());
  EXPECT_EQ(written.value, 1023);
  EXPECT_EQ(host_.WriteFile(created.value, Bytes(bytes)).value, 0);
  host_.CloseFile(created.value);
  struct stat status {};
  ASSERT_EQ(stat((scratch_ / "HUGE.OUT").c_str(), &status), 0);
  EXPECT_EQ(status.st_size, (off_t{1} << 32) - 1);
}

}  // namespace
}  // namespace kvasdorn::dos::posix

namespace kvasdorn::dos::posix {
namespace {

// The host keeps each handle's position and the last name it mapped: both must follow
// what the calls did, or a seek lands wrong or a file just made is not found.
TEST_F(PosixFiles, KeptPositionsFollowReadsWritesAndSeeks) {
  const Outcome<Handle> created = host_.CreateFile("chain.out", 0);
  ASSERT_FALSE(created.Failed());
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("0123456789")).value, 10);
  EXPECT_EQ(host_.SeekFile(created.value, 10).value, 10u) << "where the handle stands";
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("x")).value, 1);
  EXPECT_EQ(host_.SeekFile(created.value, 4).value, 4u);
  std::array<std::uint8_t, 3> three{};
  EXPECT_EQ(host_.ReadFile(created.value, three).value, 3);
  EXPECT_EQ(host_.SeekFile(created.value, 7).value, 7u) << "where the read left it";
  EXPECT_EQ(host_.WriteFile(created.value, Bytes("ab")).value, 2);
  EXPECT_EQ(host_.SeekFile(created.value, 0).value, 0u);
  EXPECT_EQ(ReadAll(created.value), "0123456ab9x");
  host_.CloseFile(created.value);
}

TEST_F(PosixFiles, NameMadeByOneCallIsFoundByTheNext) {
  EXPECT_EQ(host_.OpenFile("chain.out", 0).error, kFileNotFound);
  const Outcome<Handle> created = host_.CreateNewFile("chain.out", 0);
  ASSERT_FALSE(created.Failed()) << created.error;
  host_.CloseFile(created.value);
  const Outcome<Handle> opened = host_.OpenFile("chain.out", 0);
  ASSERT_FALSE(opened.Failed()) << opened.error;
  host_.CloseFile(opened.value);
  EXPECT_EQ(host_.CreateNewFile("chain.out", 0).error, kFileExists);
}

}  // namespace
}  // namespace kvasdorn::dos::posix
