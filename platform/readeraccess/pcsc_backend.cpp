// Real readers through the PC/SC service: the card and the security module
// in two readers (or two slots of one). Status words pass up unchanged; the
// client fetches 61xx remainders itself.

#include "platform/core/socket_watch.h"
#include "platform/readeraccess/port_config.h"
#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"

#include <PCSC/winscard.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unordered_set>
#include <vector>

namespace qrt {

namespace {

// The service's socket, where pcsc-lite looks for it.
std::string ServicePath()
{
    // A variable set to nothing counts as unset.
    const char *path = std::getenv("PCSCLITE_CSOCK_NAME");
    return path != nullptr && *path != '\0' ? path : "/run/pcscd/pcscd.comm";
}

bool ToService(const core::OpenSocket &socket, const std::string &path)
{
    sockaddr_un peer{};
    socklen_t size = sizeof peer;
    // The size test drops peers without a path, for which the service reports only the address
    // family. The comparison is bounded because a path that fills sun_path need not end in a zero
    // byte.
    return ::getpeername(socket.descriptor, reinterpret_cast<sockaddr *>(&peer), &size) == 0 &&
           peer.sun_family == AF_UNIX && size > offsetof(sockaddr_un, sun_path) &&
           std::strncmp(peer.sun_path, path.c_str(), sizeof peer.sun_path) == 0;
}

// A context of the service, with its own socket to it. pcsc-lite waits for
// every answer without a bound, so each call runs under a watch that shuts
// that socket down when the service has not answered in time: the call then
// fails as on a lost service, and so does every later call of the context.
class Context {
public:
    // Nothing when the service refuses or does not answer.
    static std::unique_ptr<Context> Establish(std::chrono::milliseconds bound)
    {
        // Made before the context is established: its socket does not exist yet, so the watch can
        // only recognise it as a new one that leads to the service.
        const core::SocketWatch::Pick opened = core::SocketWatch::OpenedFromNow(
            [path = ServicePath()](const core::OpenSocket &s) { return ToService(s, path); });
        SCARDCONTEXT handle = 0;
        LONG rc = SCARD_S_SUCCESS;
        {
            const core::SocketWatch watch(opened, bound);
            rc = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &handle);
        }
        if (rc != SCARD_S_SUCCESS)
            return nullptr;
        // From here on the context knows its socket by inode. A later time-out then shuts down
        // this context's connection and leaves those of other slots alone.
        std::unordered_set<ino_t> sockets;
        for (const core::OpenSocket &socket : core::OpenSockets())
            if (opened(socket))
                sockets.insert(socket.inode);
        return std::unique_ptr<Context>(new Context(handle, std::move(sockets), bound));
    }

    // The release is a call to the service too and can hang like the others, so it is bounded; its
    // result is dropped.
    ~Context()
    {
        Call([this] { return SCardReleaseContext(handle_); });
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    SCARDCONTEXT Handle() const { return handle_; }

    // The bound holds for each call, not for a whole operation: ListReaders makes two calls and
    // can take nearly twice the bound when the service answers both just in time.
    template <typename Service>
    LONG Call(Service service) const
    {
        const core::SocketWatch watch([this](const core::OpenSocket &s) { return sockets_.contains(s.inode); }, bound_);
        return service();
    }

private:
    Context(SCARDCONTEXT handle, std::unordered_set<ino_t> sockets, std::chrono::milliseconds bound)
        : handle_(handle), sockets_(std::move(sockets)), bound_(bound)
    {
    }

    SCARDCONTEXT handle_;
    std::unordered_set<ino_t> sockets_;
    std::chrono::milliseconds bound_;
};

// pcsc-lite's own context and card handles are the guarded resources.
class PcscSlot final : public Slot {
public:
    PcscSlot(std::unique_ptr<Context> context, std::string reader)
        : context_(std::move(context)), reader_(std::move(reader))
    {
    }

    // The body runs before the members are destroyed, so the card is disconnected while its
    // context still exists.
    ~PcscSlot() override { end(); }

    int32_t Start(Bytes &atr) override
    {
        const DWORD protocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
        // With a card already connected this resets it and keeps the handle; otherwise it connects
        // afresh. Either way protocol_ receives the protocol agreed, which Transmit needs.
        const LONG rc = context_->Call([&] {
            return connected_ ? SCardReconnect(card_, SCARD_SHARE_SHARED, protocols, SCARD_RESET_CARD, &protocol_)
                              : SCardConnect(context_->Handle(), reader_.c_str(), SCARD_SHARE_SHARED, protocols, &card_,
                                             &protocol_);
        });
        if (rc != SCARD_S_SUCCESS)
            return rc == SCARD_E_NO_SMARTCARD || rc == SCARD_W_REMOVED_CARD ? QR_E_NO_CARD : QR_E_TRANSMIT;
        // Set before the status call, so that end() still disconnects the card when reading the
        // ATR fails.
        connected_ = true;
        DWORD state = 0;
        BYTE buffer[MAX_ATR_SIZE];
        DWORD atrLength = sizeof buffer;
        if (context_->Call([&] { return SCardStatus(card_, nullptr, nullptr, &state, nullptr, buffer, &atrLength); }) !=
            SCARD_S_SUCCESS)
            return QR_E_TRANSMIT;
        atr.assign(buffer, buffer + atrLength);
        return QR_OK;
    }

    // Resets the card, so nothing selected in this session carries over to the next. The flag is
    // cleared even when the disconnect fails, and a second call does nothing.
    void end() override
    {
        if (connected_)
            context_->Call([this] { return SCardDisconnect(card_, SCARD_RESET_CARD); });
        connected_ = false;
    }

    int32_t Transmit(ByteView command, Bytes &response) override
    {
        if (!connected_)
            return QR_E_NO_SESSION;
        // The longest short response: 256 data bytes and the two of the status word.
        BYTE buffer[258];
        DWORD length = sizeof buffer;
        const SCARD_IO_REQUEST *pci = protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        const LONG rc = context_->Call([&] {
            return SCardTransmit(card_, pci, command.data(), static_cast<DWORD>(command.size()), nullptr, buffer,
                                 &length);
        });
        // An answer under two bytes has no status word, so it counts as a failed transmission even
        // when the service reports success.
        if (rc != SCARD_S_SUCCESS || length < 2)
            return rc == SCARD_W_REMOVED_CARD ? QR_E_NO_CARD : QR_E_TRANSMIT;
        response.assign(buffer, buffer + length);
        return QR_OK;
    }

    int32_t CardStatus(uint8_t &status) override
    {
        if (connected_) {
            DWORD state = 0;
            const LONG rc = context_->Call(
                [&] { return SCardStatus(card_, nullptr, nullptr, &state, nullptr, nullptr, nullptr); });
            if (rc == SCARD_W_REMOVED_CARD) {
                status = QR_CARD_ABSENT;
                return QR_OK;
            }
            if (rc != SCARD_S_SUCCESS)
                return QR_E_TRANSMIT;
            // The state is a set of bits and a powered card is also present, so the powered bits
            // are tested first.
            status = (state & (SCARD_POWERED | SCARD_NEGOTIABLE | SCARD_SPECIFIC)) ? QR_CARD_POWERED
                     : (state & (SCARD_PRESENT | SCARD_SWALLOWED))                 ? QR_CARD_PRESENT
                                                                                   : QR_CARD_ABSENT;
            return QR_OK;
        }
        // Without a connection the reader is asked instead. The zero time-out and the unaware
        // state make the service report the current state at once rather than wait for a change.
        // On SCARD_E_TIMEOUT the zeroed event state, if left untouched, reads as absent.
        SCARD_READERSTATE reader{};
        reader.szReader = reader_.c_str();
        reader.dwCurrentState = SCARD_STATE_UNAWARE;
        const LONG rc = context_->Call([&] { return SCardGetStatusChange(context_->Handle(), 0, &reader, 1); });
        if (rc != SCARD_S_SUCCESS && rc != SCARD_E_TIMEOUT)
            return QR_E_TRANSMIT;
        status = (reader.dwEventState & SCARD_STATE_PRESENT) ? QR_CARD_PRESENT : QR_CARD_ABSENT;
        return QR_OK;
    }

private:
    std::unique_ptr<Context> context_;
    std::string reader_;
    // Valid only while connected_ is true.
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
    bool connected_ = false;
};

// The first call gets the size, the second the names. They come one after another, each with its
// zero byte, and an empty name ends the list: "A\0BC\0\0" gives A and BC, the pointer moving by 2
// and then 3. A failed call gives an empty list, as if there were no readers.
std::vector<std::string> ListReaders(const Context &context)
{
    DWORD length = 0;
    if (context.Call([&] { return SCardListReaders(context.Handle(), nullptr, nullptr, &length); }) != SCARD_S_SUCCESS)
        return {};
    std::vector<char> names(length);
    if (context.Call([&] { return SCardListReaders(context.Handle(), nullptr, names.data(), &length); }) !=
        SCARD_S_SUCCESS)
        return {};
    std::vector<std::string> readers;
    for (const char *p = names.data(); p < names.data() + length && *p != '\0'; p += readers.back().size() + 1)
        readers.emplace_back(p);
    return readers;
}

// An index, an exact name, or the start of a name. An index past the list,
// however many digits it has, names no reader.
std::string FindReader(const std::vector<std::string> &readers, const std::string &wanted)
{
    // Digits alone are taken as an index and never tried as a name. With two readers "1" gives the
    // second and "2" nothing; a number too large for size_t fails in from_chars.
    if (!wanted.empty() && std::all_of(wanted.begin(), wanted.end(), [](unsigned char c) { return std::isdigit(c); })) {
        size_t index = 0;
        const auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
        return ec == std::errc{} && index < readers.size() ? readers[index] : std::string();
    }
    // Exact names go first over the whole list, so a reader whose name merely begins with the
    // wanted text cannot win by standing earlier.
    for (const auto &r : readers) {
        if (r == wanted)
            return r;
    }
    for (const auto &r : readers) {
        if (!wanted.empty() && r.starts_with(wanted))
            return r;
    }
    return {};
}

class PcscBackend final : public Backend {
public:
    explicit PcscBackend(const PortConfig &config)
        : cardReader_(config.cardReader), samReader_(config.samReader), answerTimeout_(config.answerTimeout)
    {
    }

    // Each slot gets a context of its own, so a time-out on the card's connection does not break
    // the security module's. When no reader matches, the new context is released on return.
    std::unique_ptr<Slot> Open(Role role, int32_t &error) override
    {
        auto context = Context::Establish(answerTimeout_);
        if (!context) {
            error = QR_E_BACKEND;
            return nullptr;
        }
        const std::string reader = FindReader(ListReaders(*context), role == Role::Card ? cardReader_ : samReader_);
        if (reader.empty()) {
            error = QR_E_BACKEND;
            return nullptr;
        }
        return std::make_unique<PcscSlot>(std::move(context), reader);
    }

private:
    std::string cardReader_;
    std::string samReader_;
    std::chrono::seconds answerTimeout_;
};

} // namespace

// Checks only that both readers are named; the service is first contacted in Open, where an
// unknown reader shows up as QR_E_BACKEND.
std::unique_ptr<Backend> MakePcscBackend(const PortConfig &config, int32_t &error)
{
    if (config.cardReader.empty() || config.samReader.empty()) {
        error = QR_E_CONFIG;
        return nullptr;
    }
    return std::make_unique<PcscBackend>(config);
}

} // namespace qrt
