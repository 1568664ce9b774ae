// The simulated disk behaves as DOS does where the program's files meet it: sharing,
// access modes, write protection, drives not ready, read-only files, handles running
// out, a disk filling up; and the simulated PC's short-write fault.
#include "sim/sim_disk.h"

#include <gtest/gtest.h>

#include "sim/simulated_pc.h"
#include "support/row_name.h"

namespace kvasdorn::sim {
namespace {

using ::kvasdorn::testing_support::PrintTo;

constexpr std::string_view kFile = "C:\\ZELK\\CHAIN.TXT";

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class SimDiskTest : public ::testing::Test {
 protected:
  void SetUp() override { disk.AddFile(kFile, "0123456789"); }
  std::uint16_t OpenError(std::uint8_t access) { return disk.Open(kFile, access).error; }
  SimDisk disk;
};

struct SharingCase {
  const char* name;
  std::uint8_t holder;
  std::uint8_t second;
  std::uint16_t error;
};

class SharingTest : public SimDiskTest, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(SharingTest, SecondOpenMeetsTheFirstOnesSharingMode) {
  ASSERT_FALSE(disk.Open(kFile, GetParam().holder).Failed());
  EXPECT_EQ(OpenError(GetParam().second), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SharingTest,
    ::testing::Values(
        SharingCase{"DenyWriteKeepsOutWriter", kReadAccess | kDenyWrite, kWriteAccess,
                    dos::kSharingViolation},
        SharingCase{"DenyWriteKeepsOutReadWrite", kReadAccess | kDenyWrite, kReadWriteAccess,
                    dos::kSharingViolation},
        SharingCase{"DenyWriteLetsReaderIn", kReadAccess | kDenyWrite, kReadAccess | kDenyNone, 0},
        SharingCase{"TwoDenyWriteReaders", kReadAccess | kDenyWrite, kReadAccess | kDenyWrite, 0},
        SharingCase{"DenyWriteRefusedWhileWriterOpen", kWriteAccess, kReadAccess | kDenyWrite,
                    dos::kSharingViolation},
        SharingCase{"DenyAllKeepsOutReader", kReadAccess | kDenyAll, kReadAccess,
                    dos::kSharingViolation},
        SharingCase{"DenyReadKeepsOutReader", kWriteAccess | kDenyRead, kReadAccess,
                    dos::kSharingViolation},
        SharingCase{"CompatibilityOpensMeetNothing", kReadWriteAccess, kReadWriteAccess, 0}),
    ::kvasdorn::testing_support::RowName());

TEST_F(SimDiskTest, CreateOverDenyWriteHandleIsASharingViolation) {
  ASSERT_FALSE(disk.Open(kFile, kReadAccess | kDenyWrite).Failed());
  EXPECT_EQ(disk.Create(kFile, false).error, dos::kSharingViolation);
  EXPECT_EQ(disk.File(kFile), "0123456789");
}

TEST_F(SimDiskTest, ClosedHandleSharesNoLonger) {
  const auto held = disk.Open(kFile, kReadAccess | kDenyWrite);
  disk.Close(held.value);
  EXPECT_EQ(OpenError(kWriteAccess), 0);
}

TEST(SimulatedPcSharingTest, Dos2KnowsNoSharing) {
  SimulatedPc pc;
  pc.SetVersion(2, 10);
  pc.Disk().AddFile(kFile, "x");
  ASSERT_FALSE(pc.OpenFile("c:\\zelk\\chain.txt", kReadAccess | kDenyWrite).Failed());
  EXPECT_FALSE(pc.OpenFile("c:\\zelk\\chain.txt", kWriteAccess).Failed());
  EXPECT_FALSE(pc.CreateFile("c:\\zelk\\chain.txt", 0).Failed());
}

TEST_F(SimDiskTest, AccessModesAreKept) {
  const auto reader = disk.Open(kFile, kReadAccess);
  const auto writer = disk.Open(kFile, kWriteAccess);
  std::array<std::uint8_t, 4> into{};
  EXPECT_EQ(disk.Write(reader.value, Bytes("x")).error, dos::kAccessDenied);
  EXPECT_EQ(disk.Read(writer.value, into).error, dos::kAccessDenied);
  EXPECT_EQ(disk.Read(reader.value, into).value, 4);
  EXPECT_EQ(disk.Write(writer.value, Bytes("ab")).value, 2);
  EXPECT_EQ(disk.File(kFile), "ab23456789");
  EXPECT_EQ(OpenError(0x03), kInvalidAccess);
}

TEST_F(SimDiskTest, WriteProtectedDriveRefusesCreatesAndWrites) {
  const auto writer = disk.Open(kFile, kWriteAccess);
  disk.SetWriteProtected('c');
  EXPECT_EQ(disk.Create("C:\\NEW.TXT", false).error, dos::kWriteProtected);
  EXPECT_EQ(disk.Write(writer.value, Bytes("x")).error, dos::kWriteProtected);
  EXPECT_EQ(OpenError(kReadAccess), 0) << "reading is still possible";
  EXPECT_EQ(disk.File(kFile), "0123456789");
}

TEST_F(SimDiskTest, DriveNotReadyRefusesEveryOpen) {
  disk.SetNotReady('C');
  EXPECT_EQ(OpenError(kReadAccess), dos::kDriveNotReady);
  EXPECT_EQ(disk.Create("C:\\NEW.TXT", true).error, dos::kDriveNotReady);
}

TEST_F(SimDiskTest, ReadOnlyFileRefusesWritersAndCreate) {
  disk.SetReadOnly(kFile);
  EXPECT_EQ(OpenError(kWriteAccess), dos::kAccessDenied);
  EXPECT_EQ(disk.Create(kFile, false).error, dos::kAccessDenied);
  EXPECT_EQ(OpenError(kReadAccess), 0);
}

TEST_F(SimDiskTest, HandlesRunOutAndLowestFreeComesBack) {
  disk.SetHandleLimit(2);
  const auto first = disk.Open(kFile, kReadAccess);
  const auto second = disk.Open(kFile, kReadAccess);
  EXPECT_EQ(OpenError(kReadAccess), dos::kTooManyOpenFiles);
  EXPECT_EQ(disk.Create("C:\\NEW.TXT", false).error, dos::kTooManyOpenFiles);
  disk.Close(first.value);
  EXPECT_EQ(disk.Open(kFile, kReadAccess).value, first.value);
  EXPECT_NE(first.value, second.value);
}

TEST_F(SimDiskTest, BlankExtensionNamesTheSameFile) {
  disk.AddFile("C:\\CHAIN", "no extension");
  EXPECT_EQ(disk.File("c:chain."), "no extension");
  EXPECT_FALSE(disk.Open("c:\\zelk.\\chain.txt", kReadAccess).Failed());
}

TEST_F(SimDiskTest, FullDiskCutsWritesShortWithoutError) {
  disk.SetBytesLeft('C', 5);
  const auto writer = disk.Create("C:\\OUT", false);
  const auto written = disk.Write(writer.value, Bytes("abcdefgh"));
  EXPECT_FALSE(written.Failed());
  EXPECT_EQ(written.value, 5);
  EXPECT_EQ(disk.File("C:\\OUT"), "abcde");
  EXPECT_EQ(disk.BytesLeft('C'), 0u);
  EXPECT_EQ(disk.Write(writer.value, Bytes("x")).value, 0);
  ASSERT_FALSE(disk.Seek(writer.value, 1).Failed());
  EXPECT_EQ(disk.Write(writer.value, Bytes("BCDEFG")).value, 4) << "overwriting costs nothing";
  EXPECT_EQ(disk.File("C:\\OUT"), "aBCDE");
}

TEST_F(SimDiskTest, EmptyingAFileGivesItsBytesBack) {
  disk.SetBytesLeft('C', 0);
  const auto writer = disk.Create(kFile, false);
  EXPECT_EQ(disk.BytesLeft('C'), 10u);
  EXPECT_EQ(disk.Write(writer.value, Bytes("new")).value, 3);
  ASSERT_FALSE(disk.Seek(writer.value, 1).Failed());
  EXPECT_EQ(disk.Write(writer.value, {}).value, 0);
  EXPECT_EQ(disk.File(kFile), "n") << "a write of nothing cuts the file at the position";
  EXPECT_EQ(disk.BytesLeft('C'), 9u);
}

TEST(SimulatedPcShortWriteTest, NthWriteCallIsCutShort) {
  SimulatedPc pc;
  pc.AddShortWrite({2, 3, false});
  const auto out = pc.CreateFile("c:\\out", 0);
  EXPECT_EQ(pc.WriteFile(out.value, Bytes("first")).value, 5);
  const auto cut = pc.WriteFile(out.value, Bytes("second"));
  EXPECT_FALSE(cut.Failed());
  EXPECT_EQ(cut.value, 3);
  EXPECT_TRUE(pc.FaultReached());
  EXPECT_EQ(pc.WriteFile(out.value, Bytes("third")).value, 5);
  EXPECT_EQ(pc.Disk().File("C:\\OUT"), "firstsecthird");
  EXPECT_EQ(pc.CallsOf(Service::WriteFile)[1].bytes, "second") << "the log keeps what was asked";
}

TEST(SimulatedPcShortWriteTest, PersistentCutHitsEveryLaterWrite) {
  SimulatedPc pc;
  pc.AddShortWrite({1, 0, true});
  const auto out = pc.CreateFile("c:\\out", 0);
  EXPECT_EQ(pc.WriteFile(out.value, Bytes("a")).value, 0);
  EXPECT_EQ(pc.WriteFile(out.value, Bytes("b")).value, 0);
  EXPECT_EQ(pc.Disk().File("C:\\OUT"), "");
}

TEST(SimulatedPcCallLogTest, OpenKeepsItsAccessByteBesideTheHandle) {
  SimulatedPc pc;
  pc.Disk().AddFile(kFile, "x");
  const auto opened = pc.OpenFile("c:\\zelk\\chain.txt", kReadAccess | kDenyWrite);
  ASSERT_EQ(pc.CallsOf(Service::OpenFile).size(), 1u);
  EXPECT_EQ(pc.CallsOf(Service::OpenFile)[0].handle, opened.value);
  EXPECT_EQ(pc.CallsOf(Service::OpenFile)[0].argument, kReadAccess | kDenyWrite);
}

}  // namespace
}  // namespace kvasdorn::sim
