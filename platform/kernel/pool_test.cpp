// The pool's ledger and its fault injection.

#include <gtest/gtest.h>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/wdm.h"

namespace {

using kernel::PoolTag;

// Frees one block by its tag and the other without one, which covers both ways through Free; the
// description in between names only the 9 byte block.
TEST(Pool, LedgerShowsWhatWasNotFreed)
{
    kernel::Machine machine;
    void *a = ExAllocatePoolWithTag(NonPagedPool, 48, PoolTag("Wdm "));
    void *b = ExAllocatePoolWithTag(PagedPool, 9, PoolTag("Test"));
    EXPECT_EQ(machine.pool().Outstanding().size(), 2u);
    ExFreePoolWithTag(a, PoolTag("Wdm "));
    EXPECT_EQ(machine.pool().DescribeOutstanding(), "Test 9 bytes");
    ExFreePool(b);
    EXPECT_EQ(machine.pool().DescribeOutstanding(), "");
}

TEST(Pool, TheNthAllocationOfATagFails)
{
    kernel::Machine machine;
    machine.pool().FailAllocation(2, PoolTag("Wdm "));
    // Has another tag, so the countdown stays at 2 and the failure still falls on the second "Wdm
    // " block.
    void *other = ExAllocatePoolWithTag(NonPagedPool, 8, PoolTag("Othr"));
    void *first = ExAllocatePoolWithTag(NonPagedPool, 8, PoolTag("Wdm "));
    void *second = ExAllocatePoolWithTag(NonPagedPool, 8, PoolTag("Wdm "));
    void *third = ExAllocatePoolWithTag(NonPagedPool, 8, PoolTag("Wdm "));
    EXPECT_NE(other, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr) << "one failure only";
    ExFreePool(other);
    ExFreePool(first);
    ExFreePool(third);
}

// Each death statement runs in a child process, so the machine of the parent survives all three
// stops. 0xC2 is BAD_POOL_CALLER, 0x0A is IRQL_NOT_LESS_OR_EQUAL.
TEST(Pool, BadFreesStopTheMachine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kernel::Machine machine;
    int local = 0;
    // A stack address is not in the ledger, so the lookup itself fails.
    EXPECT_DEATH(ExFreePool(&local), "STOP: 0x000000C2");
    EXPECT_DEATH(
        {
            void *block = ExAllocatePoolWithTag(NonPagedPool, 8, PoolTag("Wdm "));
            ExFreePoolWithTag(block, PoolTag("Othr"));
        },
        "STOP: 0x000000C2");
    // DISPATCH_LEVEL is above APC_LEVEL, the highest level at which paged pool may be asked for.
    EXPECT_DEATH(
        {
            KIRQL old;
            KeRaiseIrql(DISPATCH_LEVEL, &old);
            ExAllocatePoolWithTag(PagedPool, 8, PoolTag("Wdm "));
        },
        "STOP: 0x0000000A");
}

TEST(Pool, OneMachineAtATime)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kernel::Machine machine;
    EXPECT_DEATH(kernel::Machine second, "a second machine");
}

} // namespace
