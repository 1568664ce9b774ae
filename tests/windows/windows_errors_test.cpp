// Windows error numbers as DOS errors.
#include "dos/windows/windows_errors.h"

#include <gtest/gtest.h>

#include "dos/dos.h"
#include "support/row_name.h"

namespace kvasdorn::dos::windows {
namespace {

struct ErrorCase {
  const char* name;
  std::uint32_t windows_error;
  std::uint16_t dos_error;
};

class DosErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(DosErrorTest, OfAFileCall) {
  EXPECT_EQ(DosErrorFromWindows(GetParam().windows_error), GetParam().dos_error);
}

const ErrorCase kFileCases[] = {
    {"FileNotFound", 2, kFileNotFound},
    {"PathNotFound", 3, kPathNotFound},
    {"TooManyOpenFiles", 4, kTooManyOpenFiles},
    {"AccessDenied", 5, kAccessDenied},
    {"WriteProtected", 19, kWriteProtected},
    {"NotReady", 21, kDriveNotReady},
    {"SharingViolation", 32, kSharingViolation},
    {"FileExists", 80, kFileExists},
    {"InvalidNamePassesAsItIs", 123, 123},
    {"NoErrorAtAllIsAGeneralFailure", 0, kGeneralFailure},
    {"NumberTooWideForDosIsAGeneralFailure", 0x10000, kGeneralFailure},
    {"LargestDosNumberPasses", 0xFFFF, 0xFFFF},
};

INSTANTIATE_TEST_SUITE_P(Rows, DosErrorTest, testing::ValuesIn(kFileCases),
                         ::kvasdorn::testing_support::RowName());

class ExecErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ExecErrorTest, OfAFailedStart) {
  EXPECT_EQ(ExecErrorFromWindows(GetParam().windows_error), GetParam().dos_error);
}

const ErrorCase kExecCases[] = {
    {"BadExeFormatIsNotAProgram", 193, kBadFormat},
    {"BadFormatStays", 11, kBadFormat},
    {"InvalidExeSignatureIsNotAProgram", 191, kBadFormat},
    {"ExeMarkedInvalidIsNotAProgram", 192, kBadFormat},
    {"MachineTypeMismatchIsNotAProgram", 216, kBadFormat},
    {"FileNotFound", 2, kFileNotFound},
    {"PathNotFound", 3, kPathNotFound},
    {"AccessDenied", 5, kAccessDenied},
    {"NotEnoughMemory", 8, kInsufficientMemory},
    {"NoErrorAtAllIsAGeneralFailure", 0, kGeneralFailure},
};

INSTANTIATE_TEST_SUITE_P(Rows, ExecErrorTest, testing::ValuesIn(kExecCases),
                         ::kvasdorn::testing_support::RowName());

TEST(DiskFull, IsBothOfWindowsNumbersForIt) {
  EXPECT_TRUE(IsDiskFull(112));  // ERROR_DISK_FULL
  EXPECT_TRUE(IsDiskFull(39));   // ERROR_HANDLE_DISK_FULL
  EXPECT_FALSE(IsDiskFull(5));
  EXPECT_FALSE(IsDiskFull(0));
}

}  // namespace
}  // namespace kvasdorn::dos::windows
