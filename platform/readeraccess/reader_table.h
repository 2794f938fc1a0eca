#pragma once

// The open handles of the layer and the state each one is in:
//
//   (free) --open--> Opened --start--> InSession --end--> Opened
//   Opened or InSession --close--> (free)
//   start in InSession resets the chip; exchange needs InSession.
//
// Handles are the lowest free numbers. A port's backend is made from the
// configuration when the port's first handle opens and dropped with its last.

#include "platform/readeraccess/slot.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace qrt {

class ReaderTable {
public:
    // A handle, or a negative QR_E_* code.
    int32_t Open(int32_t port);
    int32_t Close(int32_t handle);
    int32_t Start(int32_t handle, Bytes &atr);
    int32_t end(int32_t handle);
    int32_t Exchange(int32_t handle, ByteView command, Bytes &response);
    int32_t QueryStatus(int32_t handle, uint8_t &cardStatus);

    uint64_t Commands() const { return commands_; }
    void ResetCommands() { commands_ = 0; }

private:
    struct Port {
        std::unique_ptr<Backend> backend;
        Role next = Role::Card;
        int handles = 0;
    };
    struct Entry {
        int32_t port = 0;
        std::unique_ptr<Slot> slot;
        bool inSession = false;
    };
    static constexpr size_t MaxHandles = 16;

    Entry *find(int32_t handle);

    std::mutex mutex_;
    std::array<std::optional<Entry>, MaxHandles> entries_;
    std::map<int32_t, Port> ports_;
    std::atomic<uint64_t> commands_{0};
};

// The one table of the loaded library.
ReaderTable &readerTable();

} // namespace qrt
