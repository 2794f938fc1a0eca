/*
 * Gives each simulated process its own 32-bit addresses and copies bytes from them, answering with
 * a status. Map records where a buffer lies without copying it, ProbeAndCopyFromUser looks the
 * range up through find and copies from that same buffer, and Unmap drops the record, so the
 * buffer has to outlive its mapping. One mutex guards both maps, and keys begin with the process
 * id, so equal addresses in two processes stay apart.
 */
#include "platform/kernel/user_memory.h"

#include <cstring>

#include "platform/kernel/machine.h"
#include "platform/kernel/status.h"

namespace kernel {

namespace {

// Addresses start past the first 64 KB, which stay unmapped so that a small
// number or zero is never valid; regions are 64 KB apart.
constexpr ULONG FirstAddress = 0x00010000;
constexpr ULONG Granularity = 0x00010000;
constexpr ULONG LastAddress = 0x7FFEFFFF;

} // namespace

ULONG UserMemory::Map(PEPROCESS process, std::span<const uint8_t> buffer)
{
    const std::lock_guard lock(mutex_);
    ULONG &next = next_.try_emplace(process->UniqueProcessId, FirstAddress).first->second;
    // Adding a whole step before dividing leaves at least one unmapped byte after the region, so a
    // range running past its end cannot reach the next one: 10 bytes take 0x10000, exactly 0x10000
    // bytes take 0x20000.
    const uint64_t span = (static_cast<uint64_t>(buffer.size()) + Granularity) / Granularity * Granularity;
    if (buffer.size() > LastAddress || next + span > LastAddress)
        return 0;
    const ULONG address = next;
    next = static_cast<ULONG>(next + span);
    regions_[{process->UniqueProcessId, address}] = {buffer.data(), static_cast<ULONG>(buffer.size())};
    return address;
}

void UserMemory::Unmap(PEPROCESS process, ULONG address)
{
    const std::lock_guard lock(mutex_);
    regions_.erase({process->UniqueProcessId, address});
}

const uint8_t *UserMemory::find(PEPROCESS process, ULONG address, ULONG length) const
{
    const std::lock_guard lock(mutex_);
    // The first region past the address; the one before it is the only candidate, and it may
    // belong to a lower process id.
    auto it = regions_.upper_bound({process->UniqueProcessId, address});
    if (it == regions_.begin())
        return nullptr;
    --it;
    if (it->first.first != process->UniqueProcessId)
        return nullptr;
    const uint64_t offset = static_cast<uint64_t>(address) - it->first.second;
    if (offset + length > it->second.length)
        return nullptr;
    return it->second.data + offset;
}

MappedUserBuffer::MappedUserBuffer(PEPROCESS process, std::span<const uint8_t> buffer)
    : process_(process), address_(Machine::Current().userMemory().Map(process, buffer))
{
}

MappedUserBuffer::~MappedUserBuffer()
{
    if (address_ != 0)
        Machine::Current().userMemory().Unmap(process_, address_);
}

} // namespace kernel

NTSTATUS ProbeAndCopyFromUser(PVOID destination, ULONG userAddress, ULONG length, ULONG alignment)
{
    if (length == 0)
        return STATUS_SUCCESS;
    if (alignment > 1 && userAddress % alignment != 0)
        return STATUS_DATATYPE_MISALIGNMENT;
    // Summed in 64 bits, because 0xFFFFFFFF plus 2 would wrap to 1 in 32.
    if (static_cast<uint64_t>(userAddress) + length > 0x80000000ull)
        return STATUS_ACCESS_VIOLATION;
    const uint8_t *bytes = kernel::Machine::Current().userMemory().find(IoGetCurrentProcess(), userAddress, length);
    if (bytes == nullptr)
        return STATUS_ACCESS_VIOLATION;
    std::memcpy(destination, bytes, length);
    return STATUS_SUCCESS;
}
