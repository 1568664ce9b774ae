// The host's errno table, row by row, in each of the contexts that change an answer.
#include "dos/posix_common/errno_mapping.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "dos/dos.h"
#include "support/row_name.h"

namespace kvasdorn::dos::posix {
namespace {

using testing_support::PrintTo;

struct ErrnoRow {
  const char* name;
  int host_error;
  ErrnoContext context;
  std::uint16_t dos_error;
};

class ErrnoTable : public ::testing::TestWithParam<ErrnoRow> {};

TEST_P(ErrnoTable, GivesDosErrorForTheSameCause) {
  EXPECT_EQ(DosErrorFromErrno(GetParam().host_error, GetParam().context), GetParam().dos_error);
}

constexpr ErrnoContext kFile = ErrnoContext::File;
constexpr ErrnoContext kOnTheWay = ErrnoContext::DirectoryOnTheWay;
constexpr ErrnoContext kCreating = ErrnoContext::CreatingFile;
constexpr ErrnoContext kStarting = ErrnoContext::StartingProgram;

const ErrnoRow kErrnoRows[] = {
    {"MissingLastComponentIsFileNotFound", ENOENT, kFile, kFileNotFound},
    {"MissingDirectoryOnTheWayIsPathNotFound", ENOENT, kOnTheWay, kPathNotFound},
    {"MissingDirectoryWhenCreatingIsPathNotFound", ENOENT, kCreating, kPathNotFound},
    {"NotADirectoryIsPathNotFound", ENOTDIR, kFile, kPathNotFound},
    {"NameTooLongIsPathNotFound", ENAMETOOLONG, kCreating, kPathNotFound},
    {"SymlinkLoopIsPathNotFound", ELOOP, kFile, kPathNotFound},
    {"ProcessOutOfHandlesIsTooManyOpenFiles", EMFILE, kFile, kTooManyOpenFiles},
    {"SystemOutOfHandlesIsTooManyOpenFiles", ENFILE, kFile, kTooManyOpenFiles},
    {"NoPermissionIsAccessDenied", EACCES, kFile, kAccessDenied},
    {"NotPermittedIsAccessDenied", EPERM, kFile, kAccessDenied},
    {"DirectoryIsAccessDenied", EISDIR, kFile, kAccessDenied},
    {"NoSpaceWhenCreatingIsAccessDenied", ENOSPC, kCreating, kAccessDenied},
    {"QuotaWhenCreatingIsAccessDenied", EDQUOT, kCreating, kAccessDenied},
    {"NoSpaceOtherwiseIsGeneralFailure", ENOSPC, kFile, kGeneralFailure},
    {"ReadOnlyFileSystemIsWriteProtected", EROFS, kCreating, kWriteProtected},
    {"BusyIsSharingViolation", EBUSY, kFile, kSharingViolation},
    {"TextBusyIsSharingViolation", ETXTBSY, kFile, kSharingViolation},
    {"ExistsIsFileExists", EEXIST, kCreating, kFileExists},
    {"NoMemoryIsInsufficientMemory", ENOMEM, kFile, kInsufficientMemory},
    {"InputOutputErrorIsGeneralFailure", EIO, kFile, kGeneralFailure},
    {"AnyOtherIsGeneralFailure", EBADF, kFile, kGeneralFailure},
    {"StartMissingFileIsFileNotFound", ENOENT, kStarting, kFileNotFound},
    {"StartNoPermissionIsAccessDenied", EACCES, kStarting, kAccessDenied},
    {"StartNoMemoryIsInsufficientMemory", ENOMEM, kStarting, kInsufficientMemory},
    {"StartNoProcessIsInsufficientMemory", EAGAIN, kStarting, kInsufficientMemory},
    {"StartEnvironmentTooLargeIsBadEnvironment", E2BIG, kStarting, kBadEnvironment},
    {"StartNotAProgramIsBadFormat", ENOEXEC, kStarting, kBadFormat},
    {"StartNotADirectoryIsPathNotFound", ENOTDIR, kStarting, kPathNotFound},
    {"StartEnvironmentTooLargeOnlyWhenStarting", E2BIG, kFile, kGeneralFailure},
};

INSTANTIATE_TEST_SUITE_P(Rows, ErrnoTable, ::testing::ValuesIn(kErrnoRows),
                         ::kvasdorn::testing_support::RowName());

TEST(FullDisk, IsNoSpaceQuotaOrFileTooLarge) {
  EXPECT_TRUE(IsFullDisk(ENOSPC));
  EXPECT_TRUE(IsFullDisk(EDQUOT));
  EXPECT_TRUE(IsFullDisk(EFBIG));
  EXPECT_FALSE(IsFullDisk(EIO));
  EXPECT_FALSE(IsFullDisk(EACCES));
}

}  // namespace
}  // namespace kvasdorn::dos::posix
