// The simulated reader: the profile's card and security module in process.

#include "platform/readeraccess/port_config.h"
#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/sim/sim_card.h"
#include "platform/readeraccess/sim/sim_sam.h"

#include <array>

namespace qrt {

namespace {

// The power flag sits beside the chip, not in the slot, so all slots opened on one chip share it:
// ending the session through one ends it for the others.
struct PoweredChip {
    std::unique_ptr<sim::Chip> chip;
    bool powered = false;
};

class SimSlot final : public Slot {
public:
    explicit SimSlot(PoweredChip &chip) : chip_(chip) {}

    int32_t Start(Bytes &atr) override
    {
        // Resets even a chip that is already powered, so a second Start drops the security
        // module's selected file, session key and accepted issuer code.
        chip_.chip->Reset();
        chip_.powered = true;
        atr = chip_.chip->Atr();
        return QR_OK;
    }

    void end() override { chip_.powered = false; }

    int32_t Transmit(ByteView command, Bytes &response) override
    {
        // Another handle on the same chip may have ended the session.
        if (!chip_.powered)
            return QR_E_NO_SESSION;
        response = chip_.chip->Transmit(command);
        return QR_OK;
    }

    int32_t CardStatus(uint8_t &status) override
    {
        // The simulated chip is always in place, so an unpowered one still reports present.
        status = chip_.powered ? QR_CARD_POWERED : QR_CARD_PRESENT;
        return QR_OK;
    }

private:
    // Points into the backend's chips_, so the backend has to outlive the slot.
    PoweredChip &chip_;
};

class SimBackend final : public Backend {
public:
    explicit SimBackend(sim::Profile profile)
    {
        // Index 0 is the card and 1 the security module; Open picks by the same order.
        chips_[0].chip = std::make_unique<sim::SimCard>(std::move(profile.card));
        chips_[1].chip = std::make_unique<sim::SimSam>(std::move(profile.sam));
    }

    std::unique_ptr<Slot> Open(Role role, int32_t &) override
    {
        return std::make_unique<SimSlot>(chips_[role == Role::Card ? 0 : 1]);
    }

private:
    std::array<PoweredChip, 2> chips_;
};

} // namespace

std::unique_ptr<Backend> MakeSimulatedBackend(const PortConfig &config, int32_t &error)
{
    std::string reason;
    auto profile = sim::LoadProfile(config.profile, reason);
    if (!profile) {
        error = QR_E_BACKEND;
        return nullptr;
    }
    return std::make_unique<SimBackend>(std::move(*profile));
}

} // namespace qrt
