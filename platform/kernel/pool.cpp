/*
 * Hands out malloc blocks and keeps a ledger of them in blocks_, keyed by address. Allocate adds
 * an entry, Free checks and removes it, and Outstanding reads what is left. The Ex functions
 * forward to the current machine's pool, so a machine must exist when they are called.
 */
#include "platform/kernel/pool.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/sync.h"

namespace kernel {

namespace {

// Fresh blocks are filled so that a read before the first write shows.
constexpr unsigned char FreshFill = 0xA5;

} // namespace

Pool::~Pool()
{
    for (const auto &[block, info] : blocks_)
        std::free(block);
}

PVOID Pool::Allocate(POOL_TYPE type, SIZE_T bytes, ULONG tag)
{
    if (type == PagedPool && KeGetCurrentIrql() > APC_LEVEL)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL, "paged pool asked for above APC level");
    {
        const std::lock_guard lock(mutex_);
        // The tag test comes first, so other tags do not use up the count. With a count of 2 the
        // first match leaves 1, the second reaches 0 and fails, and 0 switches the injection off.
        if (failCountdown_ > 0 && (failTag_ == 0 || failTag_ == tag) && --failCountdown_ == 0)
            return nullptr;
    }
    // malloc(0) may return null, which would look like a failure.
    void *block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr)
        return nullptr;
    std::memset(block, FreshFill, bytes);
    const std::lock_guard lock(mutex_);
    blocks_[block] = {tag, bytes, type};
    return block;
}

void Pool::Free(PVOID block, ULONG tag)
{
    {
        const std::lock_guard lock(mutex_);
        const auto it = blocks_.find(block);
        if (it == blocks_.end())
            BugCheck(BAD_POOL_CALLER, "a pool block freed that the pool did not give out");
        if (tag != 0 && it->second.tag != tag)
            BugCheck(BAD_POOL_CALLER, "a pool block freed under another tag");
        // The entry goes before the memory does: once freed, the address may be handed to another
        // thread, whose new entry would then be erased.
        blocks_.erase(it);
    }
    std::free(block);
}

std::vector<Pool::Block> Pool::Outstanding() const
{
    const std::lock_guard lock(mutex_);
    std::vector<Block> list;
    for (const auto &[block, info] : blocks_)
        list.push_back(info);
    return list;
}

std::string Pool::DescribeOutstanding() const
{
    std::string text;
    for (const auto &b : Outstanding()) {
        if (!text.empty())
            text += ", ";
        text += TagText(b.tag) + " " + std::to_string(b.bytes) + " bytes";
    }
    return text;
}

void Pool::FailAllocation(size_t nth, ULONG tag)
{
    const std::lock_guard lock(mutex_);
    failCountdown_ = nth;
    failTag_ = tag;
}

std::string Pool::TagText(ULONG tag)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 0x206D6457 reads "Wdm ".
        const char c = static_cast<char>(tag >> (8 * i) & 0xFF);
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

} // namespace kernel

PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T bytes, ULONG tag)
{
    return kernel::Machine::Current().pool().Allocate(type, bytes, tag);
}

PVOID ExAllocatePool(POOL_TYPE type, SIZE_T bytes)
{
    return ExAllocatePoolWithTag(type, bytes, kernel::PoolTag("None"));
}

void ExFreePoolWithTag(PVOID block, ULONG tag) { kernel::Machine::Current().pool().Free(block, tag); }

void ExFreePool(PVOID block) { kernel::Machine::Current().pool().Free(block, 0); }
