// Real readers through the PC/SC service: the card and the security module
// in two readers (or two slots of one). Status words pass up unchanged; the
// client fetches 61xx remainders itself.

#include "platform/readeraccess/port_config.h"
#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"

#include <PCSC/winscard.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace qrt {

namespace {

// pcsc-lite's own context and card handles are the guarded resources.
class PcscSlot final : public Slot {
public:
    PcscSlot(SCARDCONTEXT context, std::string reader) : context_(context), reader_(std::move(reader)) {}

    ~PcscSlot() override
    {
        end();
        SCardReleaseContext(context_);
    }

    int32_t Start(Bytes &atr) override
    {
        const DWORD protocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
        const LONG rc = connected_ ? SCardReconnect(card_, SCARD_SHARE_SHARED, protocols, SCARD_RESET_CARD, &protocol_)
                                   : SCardConnect(context_, reader_.c_str(), SCARD_SHARE_SHARED, protocols, &card_,
                                                  &protocol_);
        if (rc != SCARD_S_SUCCESS)
            return rc == SCARD_E_NO_SMARTCARD || rc == SCARD_W_REMOVED_CARD ? QR_E_NO_CARD : QR_E_TRANSMIT;
        connected_ = true;
        DWORD state = 0;
        BYTE buffer[MAX_ATR_SIZE];
        DWORD atrLength = sizeof buffer;
        if (SCardStatus(card_, nullptr, nullptr, &state, nullptr, buffer, &atrLength) != SCARD_S_SUCCESS)
            return QR_E_TRANSMIT;
        atr.assign(buffer, buffer + atrLength);
        return QR_OK;
    }

    void end() override
    {
        if (connected_)
            SCardDisconnect(card_, SCARD_RESET_CARD);
        connected_ = false;
    }

    int32_t Transmit(ByteView command, Bytes &response) override
    {
        if (!connected_)
            return QR_E_NO_SESSION;
        BYTE buffer[258];
        DWORD length = sizeof buffer;
        const SCARD_IO_REQUEST *pci = protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        const LONG rc = SCardTransmit(card_, pci, command.data(), static_cast<DWORD>(command.size()), nullptr, buffer,
                                      &length);
        if (rc != SCARD_S_SUCCESS || length < 2)
            return rc == SCARD_W_REMOVED_CARD ? QR_E_NO_CARD : QR_E_TRANSMIT;
        response.assign(buffer, buffer + length);
        return QR_OK;
    }

    int32_t CardStatus(uint8_t &status) override
    {
        if (connected_) {
            DWORD state = 0;
            const LONG rc = SCardStatus(card_, nullptr, nullptr, &state, nullptr, nullptr, nullptr);
            if (rc == SCARD_W_REMOVED_CARD) {
                status = QR_CARD_ABSENT;
                return QR_OK;
            }
            if (rc != SCARD_S_SUCCESS)
                return QR_E_TRANSMIT;
            status = (state & (SCARD_POWERED | SCARD_NEGOTIABLE | SCARD_SPECIFIC)) ? QR_CARD_POWERED
                     : (state & (SCARD_PRESENT | SCARD_SWALLOWED))                 ? QR_CARD_PRESENT
                                                                                   : QR_CARD_ABSENT;
            return QR_OK;
        }
        SCARD_READERSTATE reader{};
        reader.szReader = reader_.c_str();
        reader.dwCurrentState = SCARD_STATE_UNAWARE;
        const LONG rc = SCardGetStatusChange(context_, 0, &reader, 1);
        if (rc != SCARD_S_SUCCESS && rc != SCARD_E_TIMEOUT)
            return QR_E_TRANSMIT;
        status = (reader.dwEventState & SCARD_STATE_PRESENT) ? QR_CARD_PRESENT : QR_CARD_ABSENT;
        return QR_OK;
    }

private:
    SCARDCONTEXT context_;
    std::string reader_;
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
    bool connected_ = false;
};

std::vector<std::string> ListReaders(SCARDCONTEXT context)
{
    DWORD length = 0;
    if (SCardListReaders(context, nullptr, nullptr, &length) != SCARD_S_SUCCESS)
        return {};
    std::vector<char> names(length);
    if (SCardListReaders(context, nullptr, names.data(), &length) != SCARD_S_SUCCESS)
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
    if (!wanted.empty() && std::all_of(wanted.begin(), wanted.end(), [](unsigned char c) { return std::isdigit(c); })) {
        size_t index = 0;
        const auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
        return ec == std::errc{} && index < readers.size() ? readers[index] : std::string();
    }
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
    explicit PcscBackend(const PortConfig &config) : cardReader_(config.cardReader), samReader_(config.samReader) {}

    std::unique_ptr<Slot> Open(Role role, int32_t &error) override
    {
        SCARDCONTEXT context = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
            error = QR_E_BACKEND;
            return nullptr;
        }
        const std::string reader = FindReader(ListReaders(context), role == Role::Card ? cardReader_ : samReader_);
        if (reader.empty()) {
            SCardReleaseContext(context);
            error = QR_E_BACKEND;
            return nullptr;
        }
        return std::make_unique<PcscSlot>(context, reader);
    }

private:
    std::string cardReader_;
    std::string samReader_;
};

} // namespace

std::unique_ptr<Backend> MakePcscBackend(const PortConfig &config, int32_t &error)
{
    if (config.cardReader.empty() || config.samReader.empty()) {
        error = QR_E_CONFIG;
        return nullptr;
    }
    return std::make_unique<PcscBackend>(config);
}

} // namespace qrt
