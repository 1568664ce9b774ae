// DOS handle numbers for Windows handles.
#include "dos/windows/handle_table.h"

#include <gtest/gtest.h>

#include <array>

namespace kvasdorn::dos::windows {
namespace {

std::array<int, kHandleCount> natives{};  // stand-ins: only their addresses are used

HandleTable::Native NativeAt(std::size_t i) { return &natives[i]; }

HandleTable Table() { return HandleTable({NativeAt(0), NativeAt(1), NativeAt(2)}); }

TEST(HandleTable, StandardHandlesAreZeroToTwo) {
  const HandleTable table = Table();
  EXPECT_EQ(table.Find(0), NativeAt(0));
  EXPECT_EQ(table.Find(kStandardOutput), NativeAt(1));
  EXPECT_EQ(table.Find(kStandardError), NativeAt(2));
}

TEST(HandleTable, AuxiliaryAndPrinterHandlesAreNotOpen) {
  const HandleTable table = Table();
  EXPECT_EQ(table.Find(3), nullptr);
  EXPECT_EQ(table.Find(4), nullptr);
}

TEST(HandleTable, FirstFileGetsHandleFive) {
  HandleTable table = Table();
  EXPECT_EQ(table.Add(NativeAt(5)), Handle{5});
  EXPECT_EQ(table.Find(5), NativeAt(5));
}

TEST(HandleTable, AFreedHandleIsTheNextOneGiven) {
  HandleTable table = Table();
  ASSERT_EQ(table.Add(NativeAt(5)), Handle{5});
  ASSERT_EQ(table.Add(NativeAt(6)), Handle{6});
  table.Remove(5);
  EXPECT_EQ(table.Find(5), nullptr);
  EXPECT_EQ(table.Add(NativeAt(7)), Handle{5});
}

TEST(HandleTable, HoldsFifteenFilesBesideTheStandardHandles) {
  HandleTable table = Table();
  for (std::size_t i = 5; i < kHandleCount; ++i) {
    EXPECT_FALSE(table.Full());
    ASSERT_TRUE(table.Add(NativeAt(i)).has_value());
  }
  EXPECT_TRUE(table.Full());
  EXPECT_FALSE(table.Add(NativeAt(0)).has_value());
}

TEST(HandleTable, HandlesBeyondTheTableAreNotOpen) {
  HandleTable table = Table();
  EXPECT_EQ(table.Find(kHandleCount), nullptr);
  EXPECT_EQ(table.Find(0xFFFF), nullptr);
  table.Remove(0xFFFF);  // out of range: changes nothing
  EXPECT_EQ(table.Find(0), NativeAt(0));
}

TEST(HandleTable, MissingStandardHandleIsNotOpen) {
  const HandleTable table({NativeAt(0), nullptr, NativeAt(2)});
  EXPECT_EQ(table.Find(kStandardOutput), nullptr);
}

}  // namespace
}  // namespace kvasdorn::dos::windows
