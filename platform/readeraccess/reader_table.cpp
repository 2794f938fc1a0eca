/*
 * Keeps the open handles and makes, shares and drops the backends behind them. Open reuses the
 * port's backend or builds one from the configuration, then takes the port's next chip in turn.
 * The other calls look up the handle and work on its slot, and Exchange is refused until Start has
 * succeeded. One mutex is held throughout each of them, slot work included, so a slow reader holds
 * up the other handles too.
 */
#include "platform/readeraccess/reader_table.h"

#include "platform/readeraccess/port_config.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/usb/usb_backend.h"

#include <algorithm>

namespace qrt {

namespace {

// The backend the configuration names; nothing with error set otherwise.
std::unique_ptr<Backend> MakeBackend(const PortConfig &config, int32_t &error)
{
    if (config.backend == "simulated")
        return MakeSimulatedBackend(config, error);
    if (config.backend == "pcsc")
        return MakePcscBackend(config, error);
    if (config.backend == "usb")
        return MakeUsbBackend(config, error);
    error = QR_E_CONFIG;
    return nullptr;
}

} // namespace

ReaderTable &readerTable()
{
    static ReaderTable table;
    return table;
}

ReaderTable::Entry *ReaderTable::find(int32_t handle)
{
    // The range is checked before the array is indexed. Callers hold mutex_, and the pointer is
    // valid only until the entry is reset.
    if (handle < 0 || static_cast<size_t>(handle) >= MaxHandles || !entries_[static_cast<size_t>(handle)])
        return nullptr;
    return &*entries_[static_cast<size_t>(handle)];
}

int32_t ReaderTable::Open(int32_t port)
{
    const std::lock_guard lock(mutex_);
    const auto freeEntry = std::find_if(entries_.begin(), entries_.end(), [](const auto &e) { return !e; });
    if (freeEntry == entries_.end())
        return QR_E_HANDLES;

    int32_t error = QR_OK;
    // A port that already has a backend skips the configuration, so changes to it count only once
    // the port's last handle is closed.
    auto it = ports_.find(port);
    if (it == ports_.end()) {
        PortConfig config;
        if (const int32_t rc = ReadPortConfig(port, config); rc != QR_OK)
            return rc;
        auto backend = MakeBackend(config, error);
        if (!backend)
            return error;
        it = ports_.emplace(port, Port{std::move(backend)}).first;
    }
    Port &p = it->second;
    auto slot = p.backend->Open(p.next, error);
    if (!slot) {
        // A backend without handles must not stay, or the next open would skip the configuration;
        // one that other handles use is kept.
        if (p.handles == 0)
            ports_.erase(it);
        return error;
    }
    // The turn moves on only after a successful open, so a failed security module open is tried
    // again as the security module.
    p.next = p.next == Role::Card ? Role::Sam : Role::Card;
    ++p.handles;
    freeEntry->emplace(Entry{port, std::move(slot), false});
    return static_cast<int32_t>(freeEntry - entries_.begin());
}

int32_t ReaderTable::Close(int32_t handle)
{
    const std::lock_guard lock(mutex_);
    Entry *e = find(handle);
    if (e == nullptr)
        return QR_E_HANDLE;
    // Copied because the reset below destroys the entry e points to.
    const int32_t port = e->port;
    // The slot goes before the backend it borrows.
    entries_[static_cast<size_t>(handle)].reset();
    const auto it = ports_.find(port);
    if (--it->second.handles == 0)
        ports_.erase(it);
    return QR_OK;
}

int32_t ReaderTable::Start(int32_t handle, Bytes &atr)
{
    const std::lock_guard lock(mutex_);
    Entry *e = find(handle);
    if (e == nullptr)
        return QR_E_HANDLE;
    const int32_t rc = e->slot->Start(atr);
    // A failed restart also ends a session that was running before.
    e->inSession = rc == QR_OK;
    return rc;
}

int32_t ReaderTable::end(int32_t handle)
{
    const std::lock_guard lock(mutex_);
    Entry *e = find(handle);
    if (e == nullptr)
        return QR_E_HANDLE;
    // Without a session this still succeeds, but the slot is not called.
    if (e->inSession)
        e->slot->end();
    e->inSession = false;
    return QR_OK;
}

int32_t ReaderTable::Exchange(int32_t handle, ByteView command, Bytes &response)
{
    const std::lock_guard lock(mutex_);
    Entry *e = find(handle);
    if (e == nullptr)
        return QR_E_HANDLE;
    if (!e->inSession)
        return QR_E_NO_SESSION;
    // Counted before the transmission, so failed ones count too, while calls refused above do not.
    ++commands_;
    return e->slot->Transmit(command, response);
}

int32_t ReaderTable::QueryStatus(int32_t handle, uint8_t &cardStatus)
{
    const std::lock_guard lock(mutex_);
    Entry *e = find(handle);
    if (e == nullptr)
        return QR_E_HANDLE;
    return e->slot->CardStatus(cardStatus);
}

} // namespace qrt
