// The simulated reader: the profile's card and security module in process.

#include <array>

#include "port_config.h"
#include "qrtapi.h"
#include "qrtapi_ext.h"
#include "sim/sim_card.h"
#include "sim/sim_sam.h"

namespace qrt {

namespace {

struct PoweredChip {
    std::unique_ptr<sim::Chip> chip;
    bool powered = false;
};

class SimSlot final : public Slot {
public:
    explicit SimSlot(PoweredChip &chip) : m_chip(chip) {}

    int32_t start(Bytes &atr) override
    {
        m_chip.chip->reset();
        m_chip.powered = true;
        atr = m_chip.chip->atr();
        return QR_OK;
    }

    void end() override { m_chip.powered = false; }

    int32_t transmit(ByteView command, Bytes &response) override
    {
        // Another handle on the same chip may have ended the session.
        if (!m_chip.powered)
            return QR_E_NO_SESSION;
        response = m_chip.chip->transmit(command);
        return QR_OK;
    }

    int32_t cardStatus(uint8_t &status) override
    {
        status = m_chip.powered ? QR_CARD_POWERED : QR_CARD_PRESENT;
        return QR_OK;
    }

private:
    PoweredChip &m_chip;
};

class SimBackend final : public Backend {
public:
    explicit SimBackend(sim::Profile profile)
    {
        m_chips[0].chip = std::make_unique<sim::SimCard>(std::move(profile.card));
        m_chips[1].chip = std::make_unique<sim::SimSam>(std::move(profile.sam));
    }

    std::unique_ptr<Slot> open(Role role, int32_t &) override
    {
        return std::make_unique<SimSlot>(m_chips[role == Role::Card ? 0 : 1]);
    }

private:
    std::array<PoweredChip, 2> m_chips;
};

} // namespace

std::unique_ptr<Backend> makeSimulatedBackend(const PortConfig &config, int32_t &error)
{
    std::string reason;
    auto profile = sim::loadProfile(config.profile, reason);
    if (!profile) {
        error = QR_E_BACKEND;
        return nullptr;
    }
    return std::make_unique<SimBackend>(std::move(*profile));
}

} // namespace qrt
