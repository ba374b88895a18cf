// The guarded allocator: block layout and fills, guard checks, the table's
// limit of 500 live blocks, and pointers it does not own.
#include <gtest/gtest.h>

#include <vector>

#include "driverui/guarded_alloc.h"
#include "driverui/text_buffers.h"

using namespace driverui;

namespace {

DWORD At(const BYTE* p) {
  DWORD v;
  memcpy(&v, p, 4);
  return v;
}

TEST(GuardedAllocTest, BlocksCarryGuardsAndFills) {
  int before = LiveGuardedBlocks();
  auto* p = static_cast<BYTE*>(GuardedAlloc(10));
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(before + 1, LiveGuardedBlocks());
  // (10 + 11) rounded down to whole DWORDs: 20 bytes, guards at 0 and 16.
  EXPECT_EQ(kGuard, At(p - 4));
  EXPECT_EQ(kGuard, At(p + 12));
  EXPECT_EQ(kFreshFill, At(p)) << "fresh blocks are not zeroed";
  EXPECT_EQ(0, CheckGuardedBlocks());
  p[12] = 0;  // an overrun of two bytes reaches the second guard
  EXPECT_EQ(1, CheckGuardedBlocks());
  p[12] = 0x0D;
  EXPECT_EQ(0, CheckGuardedBlocks());
  GuardedFree(p);
  EXPECT_EQ(before, LiveGuardedBlocks());
  int local = 0;
  GuardedFree(&local);  // not ours: left alone
  EXPECT_EQ(before, LiveGuardedBlocks());
}

TEST(GuardedAllocTest, AtMost500LiveBlocks) {
  std::vector<void*> blocks;
  while (void* p = GuardedAlloc(4)) {
    blocks.push_back(p);
    if (blocks.size() > 600) break;
  }
  EXPECT_EQ(kMaxGuardedBlocks, LiveGuardedBlocks());
  EXPECT_EQ(nullptr, GuardedAlloc(4));
  // Freeing from the middle moves the later entries down; all stay findable.
  for (size_t i = 0; i < blocks.size(); i += 2) GuardedFree(blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) GuardedFree(blocks[i]);
  EXPECT_EQ(kMaxGuardedBlocks - static_cast<int>(blocks.size()), LiveGuardedBlocks());
}

TEST(GuardedAllocTest, DualStringAndGrowBuffer) {
  DualString text("K940 Drucker");
  EXPECT_STREQ(L"K940 Drucker", text.Wide());
  text.SetWide(L"a longer name than before");
  EXPECT_STREQ("a longer name than before", text.Ansi());
  GrowBuffer buffer;
  ASSERT_TRUE(buffer.SetSize(3));
  memcpy(buffer.data(), "abc", 3);
  ASSERT_TRUE(buffer.SetSize(8));
  EXPECT_EQ(0, memcmp(buffer.data(), "abc", 3)) << "used bytes kept when growing";
  ASSERT_TRUE(buffer.SetSize(2));
  EXPECT_EQ(8u, buffer.capacity());
  EXPECT_EQ(2u, buffer.size());
}

}  // namespace
