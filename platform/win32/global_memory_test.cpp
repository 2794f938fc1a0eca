/*
 * Tests the global memory calls through their public interface: lock counting, fill bytes, fixed
 * blocks, refused handles, resizing and injected failures. The fixture compares the number of live
 * blocks before and after each test, so a test has to free whatever it allocates. Where the last
 * error is checked, it is read right after the failing call, before another can replace it.
 */
#include "platform/win32/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/last_error.h"

namespace win32 {
namespace {

// gtest builds a new fixture for each test, so before_ is sampled before the body runs and
// compared after it.
class GlobalMemoryTest : public ::testing::Test {
protected:
    ~GlobalMemoryTest() override
    {
        // Disarms a countdown the test did not use up, which would otherwise fail an allocation in
        // a later test.
        GlobalLedger::FailNthAllocation(0);
        EXPECT_EQ(GlobalLedger::LiveCount(), before_) << "a block of the test was not freed";
    }

    size_t before_ = GlobalLedger::LiveCount();
};

TEST_F(GlobalMemoryTest, MovableBlockIsReachedOnlyThroughCountedLocks)
{
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

    auto *first = static_cast<BYTE *>(GlobalLock(h));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(static_cast<void *>(first), h) << "a movable handle must not be the address";
    EXPECT_EQ(GlobalHandle(first), h);
    EXPECT_EQ(GlobalLock(h), first);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    // Live is in allocation order, so the newest block is last.
    EXPECT_EQ(GlobalLedger::Live().back().locks, 2u);

    EXPECT_EQ(GlobalUnlock(h), TRUE) << "still locked once";
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);

    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemoryTest, FillShowsWhetherZeroesWereAskedFor)
{
    const struct {
        UINT flags;
        BYTE fill;
    } cases[] = {{GHND, 0}, {GPTR, 0}, {GMEM_MOVEABLE, 0xCD}, {GMEM_FIXED, 0xCD}};
    for (const auto &c : cases) {
        HGLOBAL h = GlobalAlloc(c.flags, 16);
        // Fixed blocks go through GlobalLock too, which gives their own address, so one loop
        // serves both kinds.
        const auto *p = static_cast<const BYTE *>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(p[i], c.fill) << "flags " << c.flags;
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

TEST_F(GlobalMemoryTest, FixedBlockIsItsOwnAddressAndCountsNoLocks)
{
    HGLOBAL h = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemoryTest, HandlesThatAreNotLiveBlocksAreRefused)
{
    HGLOBAL freed = GlobalAlloc(GHND, 4);
    GlobalFree(freed);
    int local = 0;
    // A freed movable handle, an address that was never allocated, and null: all absent from the
    // table.
    for (HGLOBAL bad : {freed, static_cast<HGLOBAL>(&local), static_cast<HGLOBAL>(nullptr)}) {
        SetLastError(0);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalFree(bad), bad);
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalReAlloc(bad, 8, GMEM_MOVEABLE), nullptr);
    }
}

TEST_F(GlobalMemoryTest, ReAllocKeepsDataAndMovesOnlyUnpinnedBlocks)
{
    HGLOBAL h = GlobalAlloc(GHND, 4);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);

    ASSERT_EQ(GlobalReAlloc(h, 8, GMEM_ZEROINIT), h);
    const auto *p = static_cast<const BYTE *>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd\0\0\0\0", 8), 0);
    EXPECT_EQ(GlobalSize(h), 8u);

    // Locked: it may shrink in place, but grows only when allowed to move.
    EXPECT_EQ(GlobalReAlloc(h, 16, 0), nullptr);
    // The refused growth left the size alone.
    EXPECT_EQ(GlobalSize(h), 8u);
    EXPECT_EQ(GlobalReAlloc(h, 2, 0), h);
    // The same address shows the shrink happened in place; this second lock is undone on the next
    // line.
    EXPECT_EQ(GlobalLock(h), p);
    GlobalUnlock(h);
    // Still locked once, so GMEM_MOVEABLE is what allows the growth; p must not be used after it.
    EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), h);
    GlobalUnlock(h);
    GlobalFree(h);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
    EXPECT_EQ(GlobalReAlloc(fixed, 64, GMEM_MOVEABLE), nullptr) << "a fixed block's handle is its address";
    GlobalFree(fixed);
}

TEST_F(GlobalMemoryTest, InjectedShortageFailsTheNthAllocationOnly)
{
    // The countdown goes 2, 1, 0: the second allocation fails and the third finds it disarmed.
    GlobalLedger::FailNthAllocation(2);
    HGLOBAL first = GlobalAlloc(GHND, 4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GlobalAlloc(GHND, 4), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    HGLOBAL third = GlobalAlloc(GHND, 4);
    EXPECT_NE(third, nullptr);
    GlobalFree(first);
    GlobalFree(third);
    EXPECT_EQ(GlobalAlloc(0x1000, 4), nullptr) << "unknown flag bits";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
} // namespace win32
