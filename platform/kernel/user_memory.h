#pragma once

// The user address spaces of the simulated processes. A driver that is
// handed an address inside a request record (a 32-bit number, as a 32-bit
// client puts it there) cannot dereference it: it asks for a probe and copy,
// which checks the range against what the calling process has mapped and
// answers with a status instead of raising. Clients map the buffers they
// pass by address for the length of the call.

#include <map>
#include <mutex>
#include <span>

#include "platform/kernel/objects.h"

#pragma GCC visibility push(default)

// Copies length bytes from the current process's address to the
// destination; STATUS_ACCESS_VIOLATION (nothing copied) when any byte of
// the range is not mapped, or the range is misaligned or wraps.
NTSTATUS ProbeAndCopyFromUser(PVOID destination, ULONG userAddress, ULONG length, ULONG alignment);

namespace kernel {

class UserMemory {
public:
    UserMemory() = default;
    UserMemory(const UserMemory &) = delete;
    UserMemory &operator=(const UserMemory &) = delete;

    // The address the process sees its buffer at; 0 when its space is full.
    ULONG Map(PEPROCESS process, std::span<const uint8_t> buffer);
    void Unmap(PEPROCESS process, ULONG address);
    // The bytes behind the range when the process has all of them mapped.
    const uint8_t *find(PEPROCESS process, ULONG address, ULONG length) const;

private:
    struct Region {
        const uint8_t *data;
        ULONG length;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<ULONG, ULONG>, Region> regions_; // (process id, address)
    std::map<ULONG, ULONG> next_;                       // next free address per process
};

// Maps a buffer of the calling code's process for the scope's life.
class MappedUserBuffer {
public:
    MappedUserBuffer(PEPROCESS process, std::span<const uint8_t> buffer);
    ~MappedUserBuffer();
    MappedUserBuffer(const MappedUserBuffer &) = delete;
    MappedUserBuffer &operator=(const MappedUserBuffer &) = delete;
    ULONG Address() const { return address_; }

private:
    PEPROCESS process_;
    ULONG address_;
};

} // namespace kernel

#pragma GCC visibility pop
