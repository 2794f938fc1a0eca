/*
 * Builds USB descriptors byte by byte and plays the device's end of transfers for tests. OUT
 * transfers are recorded and completed at once, while IN transfers and queued answers go into two
 * queues that Serve pairs first to first, whichever side arrived earlier. One mutex guards the
 * queues and the records, and transfers are completed only after it is released. The descriptor
 * bytes and the configuration value are public members outside that lock.
 */
#include "platform/usb/testing/test_device.h"

#include <cstring>

namespace usb::testing {

std::vector<uint8_t> Configuration(const std::vector<EndpointLayout> &endpoints, uint8_t interfaceNumber,
                                   uint8_t alternateSetting)
{
    // Configuration header, one interface and 7 bytes per endpoint: three endpoints give 39,
    // stored low byte first as 39, 0.
    const auto total = static_cast<uint16_t>(9 + 9 + 7 * endpoints.size());
    std::vector<uint8_t> d = {9,
                              2,
                              static_cast<uint8_t>(total),
                              static_cast<uint8_t>(total >> 8),
                              1,
                              1,
                              0,
                              0x80,
                              50,
                              9,
                              4,
                              interfaceNumber,
                              alternateSetting,
                              static_cast<uint8_t>(endpoints.size()),
                              0xFF,
                              0,
                              0,
                              0};
    for (const auto &e : endpoints) {
        // The packet size is little-endian, so 512 becomes 0x00, 0x02; the last byte is the
        // polling interval.
        const uint8_t ep[] = {
            7, 5, e.address, e.attributes, static_cast<uint8_t>(e.maxPacket), static_cast<uint8_t>(e.maxPacket >> 8),
            0};
        d.insert(d.end(), std::begin(ep), std::end(ep));
    }
    return d;
}

std::vector<uint8_t> ConfigurationWithSettings(const std::vector<std::vector<EndpointLayout>> &settings)
{
    // Throws std::out_of_range when the list is empty, as there must be a setting 0.
    std::vector<uint8_t> d = Configuration(settings.at(0), 0, 0);
    for (size_t i = 1; i < settings.size(); ++i) {
        const std::vector<uint8_t> more = Configuration(settings[i], 0, static_cast<uint8_t>(i));
        // Skips the 9-byte configuration header, since only the first setting's may stay.
        d.insert(d.end(), more.begin() + 9, more.end());
    }
    // The header so far counts setting 0 alone. With one endpoint in each of two settings, 25
    // grows by 16 to 41.
    d[2] = static_cast<uint8_t>(d.size());
    d[3] = static_cast<uint8_t>(d.size() >> 8);
    return d;
}

std::vector<uint8_t> DeviceDescriptor(uint16_t vendor, uint16_t product)
{
    return {18,
            1,
            0x10,
            0x01,
            0xFF,
            0,
            0,
            8,
            static_cast<uint8_t>(vendor),
            static_cast<uint8_t>(vendor >> 8),
            static_cast<uint8_t>(product),
            static_cast<uint8_t>(product >> 8),
            0,
            1,
            0,
            0,
            0,
            1};
}

TestDevice::TestDevice()
    : device_(DeviceDescriptor(0x0B97, 0x7762)), config_(Configuration({{0x81, 2, 64}, {0x02, 2, 64}, {0x83, 3, 8}}))
{
}

std::vector<uint8_t> TestDevice::Descriptor(uint8_t type, uint8_t)
{
    // The index is ignored, and types other than device (1) and configuration (2) get an empty
    // answer.
    if (type == 1)
        return device_;
    if (type == 2)
        return config_;
    return {};
}

void TestDevice::OnTransfer(std::shared_ptr<Transfer> transfer)
{
    if (!transfer->In()) {
        {
            // Recorded before completion, so a test that sees the transfer complete also finds it
            // in written(). The lock ends first because std::mutex is not recursive: a completion
            // leading back into this device would deadlock.
            const std::lock_guard lock(mutex_);
            written_.push_back({transfer->Setup(), transfer->Endpoint(),
                                std::vector<uint8_t>(transfer->data().begin(), transfer->data().end())});
        }
        transfer->Complete(USBD_STATUS_SUCCESS, transfer->data().size());
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        ins_.push_back(std::move(transfer));
    }
    Serve();
}

void TestDevice::QueueAnswer(std::vector<uint8_t> bytes)
{
    {
        const std::lock_guard lock(mutex_);
        answers_.push_back(std::move(bytes));
    }
    Serve();
}

// Pairs waiting INs with queued answers, completing outside the lock.
void TestDevice::Serve()
{
    for (;;) {
        std::shared_ptr<Transfer> t;
        std::vector<uint8_t> answer;
        {
            const std::lock_guard lock(mutex_);
            // Both queues are checked and popped under one lock, so concurrent callers cannot take
            // halves of the same pair.
            if (ins_.empty() || answers_.empty())
                return;
            t = std::move(ins_.front());
            ins_.pop_front();
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
        // A longer answer is cut and its rest dropped: 100 bytes for a 64-byte buffer deliver 64,
        // and the next IN starts with the next answer. An empty answer completes with 0 bytes.
        const size_t n = std::min(answer.size(), t->data().size());
        std::memcpy(t->data().data(), answer.data(), n);
        t->Complete(USBD_STATUS_SUCCESS, n);
    }
}

size_t TestDevice::IsochronousPacket(uint8_t, uint32_t frame, std::span<uint8_t> buffer, USBD_STATUS &status)
{
    {
        const std::lock_guard lock(mutex_);
        isoFrames_.push_back(frame);
    }
    const size_t n = std::min<size_t>(isoLength, buffer.size());
    // Frame 0x1234 fills the packet with 0x34, which lets a test tell which frame a packet came
    // from.
    std::memset(buffer.data(), static_cast<uint8_t>(frame), n);
    status = USBD_STATUS_SUCCESS;
    return n;
}

std::vector<uint32_t> TestDevice::IsoFrames() const
{
    const std::lock_guard lock(mutex_);
    return isoFrames_;
}

std::vector<TestDevice::Written> TestDevice::written() const
{
    const std::lock_guard lock(mutex_);
    return written_;
}

size_t TestDevice::WaitingIns() const
{
    const std::lock_guard lock(mutex_);
    return ins_.size();
}

} // namespace usb::testing
