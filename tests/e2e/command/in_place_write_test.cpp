// COPY's write into the destination itself, end to end: hard links, a bind mount, closed
// and sticky directories, the signals held until the file is whole, and the room taken
// before a byte of the old contents changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// Written in place: every name sees the whole new contents and it stays one file.
struct HardLinkRow {
  const char* name;
  std::string old_contents;
  std::string new_contents;
};

class HardLinkedDestinations : public KvasdornCommand,
                               public ::testing::WithParamInterface<HardLinkRow> {};

TEST_P(HardLinkedDestinations, AllNamesSeeTheNewContents) {
  MakeDirectory(dir_ / "ZELK");
  MakeDirectory(dir_ / "NODE");
  WriteFile(dir_ / "NODE/CHAIN.TXT", GetParam().old_contents);
  ASSERT_EQ(chmod((dir_ / "NODE/CHAIN.TXT").c_str(), 0640), 0);
  ASSERT_EQ(link((dir_ / "NODE/CHAIN.TXT").c_str(), (dir_ / "ZELK/CHAIN.TXT").c_str()), 0);
  const ino_t inode = EntryStatus(dir_ / "ZELK/CHAIN.TXT").st_ino;
  WriteFile(dir_ / "CHAIN.OUT", GetParam().new_contents);
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), GetParam().new_contents);
  EXPECT_EQ(ReadFile(dir_ / "NODE/CHAIN.TXT"), GetParam().new_contents);
  const struct stat status = EntryStatus(dir_ / "NODE/CHAIN.TXT");
  EXPECT_EQ(status.st_ino, inode);
  EXPECT_EQ(status.st_nlink, 2u);
  EXPECT_EQ(FileMode(dir_ / "NODE/CHAIN.TXT"), 0640u);
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_EQ(ListDirectory(dir_ / "NODE"), std::vector<std::string>{"CHAIN.TXT"});
}

const HardLinkRow kHardLinkRows[] = {
    {"NewContentsLonger", "old", AllBytes()},
    {"NewContentsShorter", std::string(100 * 1024, 'o'), "new\r\n\x1A"},
    {"NewContentsEmpty", "old", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, HardLinkedDestinations, ::testing::ValuesIn(kHardLinkRows),
                         ::kvasdorn::testing_support::RowName());

// A signal from the terminal or a stopping system that comes while the file is written in
// place waits until the write is over: a door file half old and half new would reach the
// next caller's door.
struct HeldSignalRow {
  const char* name;
  const char* signal;
};

class SignalsDuringAnInPlaceWrite : public KvasdornCommand,
                                    public ::testing::WithParamInterface<HeldSignalRow> {};

TEST_P(SignalsDuringAnInPlaceWrite, WaitUntilTheFileIsWhole) {
  const std::optional<std::string> strace = FindStrace();
  if (!strace) SKIP_WITHOUT_STRACE("needs strace to send the signal in the middle of the write");
  MakeDirectory(dir_ / "ZELK");
  MakeDirectory(dir_ / "NODE");
  WriteFile(dir_ / "NODE/CHAIN.TXT", "old");
  ASSERT_EQ(link((dir_ / "NODE/CHAIN.TXT").c_str(), (dir_ / "ZELK/CHAIN.TXT").c_str()), 0);
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  RunOptions options = Options();
  options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");  // LeakSanitizer refuses ptrace
  // The first write is the new tail past the old end; the old bytes are written over after.
  const std::string injection =
      std::string("inject=pwrite64:signal=") + GetParam().signal + ":when=1";
  options.argv = {*strace,     "-f", "-o",
                  "/dev/null", "-e", injection,
                  kCommand,    "/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"};
  const RunResult result = RunBinary(options);
  ASSERT_EQ(result.start_error, 0);
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), AllBytes());
  EXPECT_EQ(ReadFile(dir_ / "NODE/CHAIN.TXT"), AllBytes());
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

const HeldSignalRow kHeldSignalRows[] = {
    {"Interrupt", "SIGINT"},
    {"Terminate", "SIGTERM"},
    {"HangUp", "SIGHUP"},
    {"Quit", "SIGQUIT"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SignalsDuringAnInPlaceWrite, ::testing::ValuesIn(kHeldSignalRows),
                         ::kvasdorn::testing_support::RowName());

// A door file bound into a container's directory is a mount point, which no rename may
// replace: it is written in place, and the file it shows is what changes.
TEST_F(KvasdornCommand, BindMountedDestinationIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "SHARED.TXT", "the previous caller's door file, longer than the new one\r\n");
  WriteFile(dir_ / "ZELK/CHAIN.TXT", "");
  const std::string door = dir_ / "ZELK/CHAIN.TXT";
  if (mount((dir_ / "SHARED.TXT").c_str(), door.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "this machine refuses a bind mount: " << std::strerror(errno);
  }
  const struct Unmount {
    const std::string& point;
    ~Unmount() { umount2(point.c_str(), MNT_DETACH); }
  } unmount{door};
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  EXPECT_EQ(ReadFile(door), AllBytes());
  EXPECT_EQ(ReadFile(dir_ / "SHARED.TXT"), AllBytes());
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

// A directory the user may not write still lets COPY write a file they may write, in
// place; one they may not write is refused, and nothing is created.
TEST_F(KvasdornCommandAsNobody, WritableFileInClosedDirectoryIsWrittenInPlace) {
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  WriteFile(dir_ / "CHAIN.TXT", "the previous caller's door file, longer than the new one\r\n");
  ASSERT_EQ(chmod((dir_ / "CHAIN.TXT").c_str(), 0666), 0);
  const ino_t inode = EntryStatus(dir_ / "CHAIN.TXT").st_ino;
  ExpectCopied(LineAsNobody("COPY CHAIN.OUT CHAIN.TXT"));
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), AllBytes());
  EXPECT_EQ(EntryStatus(dir_ / "CHAIN.TXT").st_ino, inode);
  EXPECT_EQ(FileMode(dir_ / "CHAIN.TXT"), 0666u);
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.OUT", "CHAIN.TXT"}));
}

TEST_F(KvasdornCommandAsNobody, ReadOnlyFileInClosedDirectoryIsAccessDenied) {
  WriteFile(dir_ / "CHAIN.OUT", "new");
  WriteFile(dir_ / "CHAIN.TXT", "door");
  ASSERT_EQ(chmod((dir_ / "CHAIN.TXT").c_str(), 0644), 0);
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT CHAIN.TXT"), "Access denied - CHAIN.TXT");
  EXPECT_EQ(ReadFile(dir_ / "CHAIN.TXT"), "door");
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.OUT", "CHAIN.TXT"}));
}

TEST_F(KvasdornCommandAsNobody, NewFileInClosedDirectoryIsAccessDenied) {
  WriteFile(dir_ / "CHAIN.OUT", "new");
  ExpectFailure(LineAsNobody("COPY CHAIN.OUT CHAIN.TXT"), "Access denied - CHAIN.TXT");
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"CHAIN.OUT"});
}

// A sticky directory lets only a file's owner rename it away; a node user who may write
// the file is written in place, as DOS's COPY would, and one who may not is refused.
// Whatever the outcome, the temporary file made before the rename was refused is gone.
struct StickyRow {
  const char* name;
  mode_t directory_mode;
  uid_t file_owner;
  mode_t file_mode;
  std::vector<gid_t> groups;  // the node user's supplementary groups
  bool append_only;           // renames and writes but appends refused, root's included
  enum Outcome { kInPlace, kReplaced, kDenied } outcome;
};

// Sets the append-only flag and takes it off again, so that the file can be removed.
class AppendOnlyFlag {
 public:
  explicit AppendOnlyFlag(std::string path) : path_(std::move(path)) { set_ = Change(true); }
  ~AppendOnlyFlag() {
    if (set_) Change(false);
  }
  AppendOnlyFlag(const AppendOnlyFlag&) = delete;
  AppendOnlyFlag& operator=(const AppendOnlyFlag&) = delete;
  bool set() const { return set_; }

 private:
  bool Change(bool on) const {
    const int descriptor = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    int flags = 0;
    bool changed = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    changed = changed && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    close(descriptor);
    return changed;
  }

  std::string path_;
  bool set_ = false;
};

class StickyDirectories : public KvasdornCommandAsNobody,
                          public ::testing::WithParamInterface<StickyRow> {};

TEST_P(StickyDirectories, WriteInPlaceWhereTheUserMayWriteTheFile) {
  if (IsSkipped()) return;
  const StickyRow& row = GetParam();
  const std::string door = dir_ / "ZELK/CHAIN.TXT";
  const std::string old = "the previous caller's door file, longer than the new one\r\n";
  MakeDirectory(dir_ / "ZELK");
  ASSERT_EQ(chown((dir_ / "ZELK").c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(chmod((dir_ / "ZELK").c_str(), row.directory_mode), 0);
  WriteFile(door, old);
  ASSERT_EQ(chown(door.c_str(), row.file_owner, kSharedGroup), 0);
  ASSERT_EQ(chmod(door.c_str(), row.file_mode), 0);
  std::optional<AppendOnlyFlag> append_only;
  if (row.append_only) {
    append_only.emplace(door);
    if (!append_only->set()) GTEST_SKIP() << "this file system takes no append-only flag";
  }
  const ino_t inode = EntryStatus(door).st_ino;
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT ZELK\\CHAIN.TXT"});
  options.user = kNobody;
  options.group = kNobody;
  options.supplementary_groups = row.groups;
  const RunResult result = RunBinary(options);
  const struct stat status = EntryStatus(door);
  if (row.outcome == StickyRow::kDenied) {
    ExpectFailure(result, "Access denied - ZELK\\CHAIN.TXT");
    EXPECT_EQ(ReadFile(door), old);
  } else {
    ExpectCopied(result);
    EXPECT_EQ(ReadFile(door), AllBytes());
    EXPECT_EQ(status.st_ino == inode, row.outcome == StickyRow::kInPlace);
  }
  if (row.outcome != StickyRow::kReplaced) {
    EXPECT_EQ(status.st_uid, row.file_owner);
    EXPECT_EQ(status.st_gid, kSharedGroup);
  }
  EXPECT_EQ(status.st_mode & 07777, row.file_mode);
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"})
      << "a temporary file was left";
}

const StickyRow kStickyRows[] = {
    {"OthersWritableFile", 01777, 0, 0666, {}, false, StickyRow::kInPlace},
    {"GroupsFileInASetGroupDirectory", 03775, 0, 0664, {kSharedGroup}, false, StickyRow::kInPlace},
    {"OwnFileIsReplaced", 01777, kNobody, 0644, {}, false, StickyRow::kReplaced},
    {"OthersReadOnlyFile", 01777, 0, 0644, {}, false, StickyRow::kDenied},
    {"FileThatRefusesTheWriteToo", 01777, 0, 0666, {}, true, StickyRow::kDenied},
};

INSTANTIATE_TEST_SUITE_P(Rows, StickyDirectories, ::testing::ValuesIn(kStickyRows),
                         ::kvasdorn::testing_support::RowName());

// Written in place on a disk that fills: the new room is taken before a byte of the old
// contents changes, also on a file system that cannot reserve it ahead (ext2 has no
// fallocate), and contents that need no more room than the file holds still go in.
enum class Disk { Tmpfs, Ext2 };

struct InPlaceDiskRow {
  const char* name;
  Disk disk;
  std::size_t old_size;
  std::size_t new_size;
  bool fill_first;  // nothing free before the copy starts
  bool copied;
  // Run by a node user who may write the file but not read it, so that its old bytes
  // cannot be kept to write back: the room must be taken before any is written over.
  bool write_only = false;
};

constexpr unsigned kSmallDiskKiB = 256;

class InPlaceOnSmallDisks : public KvasdornCommand,
                            public ::testing::WithParamInterface<InPlaceDiskRow> {
 protected:
  void SetUp() override {
    const std::string point = dir_ / "DISK";
    if (GetParam().disk == Disk::Tmpfs) {
      tmpfs_ = MountedTmpfs::Mount(point, "size=" + std::to_string(kSmallDiskKiB) + "k");
      if (!tmpfs_) GTEST_SKIP() << "mounting a tmpfs needs root";
    } else {
      ext2_ = testing_support::MountedExt2::Mount(point, kSmallDiskKiB);
      if (!ext2_) GTEST_SKIP() << "making and loop-mounting an ext2 disk needs root and mkfs.ext2";
    }
  }
  void TearDown() override {
    tmpfs_.reset();
    ext2_.reset();
  }

  // Writes `path` until the disk refuses more.
  static void Fill(const std::string& path) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0) << path;
    const std::string block(kKiB, 'F');
    while (write(descriptor, block.data(), block.size()) > 0) {
    }
    const int refused = errno;
    fsync(descriptor);
    close(descriptor);
    ASSERT_EQ(refused, ENOSPC);
  }

  std::unique_ptr<MountedTmpfs> tmpfs_;
  std::unique_ptr<testing_support::MountedExt2> ext2_;
};

TEST_P(InPlaceOnSmallDisks, LeaveTheDoorFileWhole) {
  const InPlaceDiskRow& row = GetParam();
  const std::string old(row.old_size, 'o');
  const std::string contents(row.new_size, 'n');
  WriteFile(dir_ / "DISK/CHAIN.TXT", old);
  ASSERT_EQ(link((dir_ / "DISK/CHAIN.TXT").c_str(), (dir_ / "DISK/NODE1.TXT").c_str()), 0);
  std::vector<std::string> names = {"CHAIN.TXT", "NODE1.TXT"};
  if (row.fill_first) {
    Fill(dir_ / "DISK/FILLER");
    names.insert(names.begin(), "FILLER");
  }
  WriteFile(dir_ / "CHAIN.OUT", contents);
  RunOptions options = Options();
  options.argv.insert(options.argv.end(), {"/C", "COPY CHAIN.OUT DISK\\CHAIN.TXT"});
  if (row.write_only) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir_ / "DISK").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir_ / "CHAIN.OUT").c_str(), 0644), 0);
    ASSERT_EQ(chmod((dir_ / "DISK/CHAIN.TXT").c_str(), 0622), 0);
    options.user = options.group = kNobody;
  }
  const RunResult result = RunBinary(options);
  if (row.copied) {
    ExpectCopied(result);
  } else {
    ExpectFailure(result, "Insufficient disk space - DISK\\CHAIN.TXT");
  }
  EXPECT_EQ(ReadFile(dir_ / "DISK/CHAIN.TXT"), row.copied ? contents : old);
  EXPECT_EQ(ReadFile(dir_ / "DISK/NODE1.TXT"), row.copied ? contents : old);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListDirectory(dir_ / "DISK"), names);
}

const InPlaceDiskRow kInPlaceDiskRows[] = {
    {"Ext2FillsWhileTheFileGrows", Disk::Ext2, 10 * kKiB, 400 * kKiB, false, false},
    {"Ext2FullBeforeTheFileGrows", Disk::Ext2, 10 * kKiB, 20 * kKiB, true, false},
    {"Ext2FullTakesShorterContents", Disk::Ext2, 20 * kKiB, 10 * kKiB, true, true},
    {"Ext2FullTakesContentsOfTheSameSize", Disk::Ext2, 20 * kKiB, 20 * kKiB, true, true},
    {"Ext2FittingContents", Disk::Ext2, 10 * kKiB, 100 * kKiB, false, true},
    {"Ext2FillsWhileAFileTheUserCannotReadGrows", Disk::Ext2, 10 * kKiB, 400 * kKiB, false, false,
     true},
    {"Ext2FileTheUserCannotReadTakesFittingContents", Disk::Ext2, 10 * kKiB, 100 * kKiB, false,
     true, true},
    {"TmpfsFillsWhileTheFileGrows", Disk::Tmpfs, 10 * kKiB, 400 * kKiB, false, false},
    {"TmpfsFullTakesShorterContents", Disk::Tmpfs, 20 * kKiB, 10 * kKiB, true, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, InPlaceOnSmallDisks, ::testing::ValuesIn(kInPlaceDiskRows),
                         ::kvasdorn::testing_support::RowName());

}  // namespace
}  // namespace kvasdorn::e2e
