#pragma once

// The simulated USB camera: VID 0xF1C7, PID 0x401A. Interface 0 has the
// alternate settings 0, 2, 3, 4, 5, 10 and 13, each with an isochronous IN
// data endpoint (0x81) and an interrupt IN endpoint (0x82); the packet
// sizes fall in the order 13, 2, 5, 10, 4, 3 (setting 0 carries nothing).
// A second descriptor set has a bulk IN (0x81), an interrupt IN (0x82) and
// a bulk OUT (0x03) endpoint.
//
// Registers sit behind vendor request 0 (index: the first register; OUT
// data written to consecutive registers, IN reads as many as asked):
// 0x8101 the revision, the EEPROM engine 0x8200-0x8207 over 64 words, the
// sensor bus 0x8800-0x8805, the statistics 0x8621-0x8628 (frames, packets,
// filler packets, frames that lost a packet, low bytes first); the engines' busy bits
// clear after a number of status polls. Every write is traced.
//
// While a non-zero setting is selected and register 0x8112 holds 0x30, the
// packetiser streams: each packet starts with a sequence byte (0 for a
// frame's first packet, which then carries the 16-byte frame header, 1 to
// 254 wrapping to 1 for the rest, 255 for a filler packet), followed by the
// raw frame's bytes, P - 1 a packet. Frames come from the frame source at
// most at the frame rate; faults skip sequence numbers, flag frames in
// their header, or shorten or fail packets.
//
// With the bridge's register map (Options::bridgeRegisters) the camera
// answers as its chips do: the EEPROM engine at 0x8200 (command), 0x8201
// (word), 0x8202/0x8203 (data to write), 0x8205/0x8206 (data read) and
// 0x8207 (status: 2 when read data are ready, bit 0 while a write is busy);
// the sensor bus at 0x8800 (data high; a write starts a sensor write),
// 0x8801 (register), 0x8802 (bit 0 starts a read), 0x8803 (status, bit 0
// busy) and 0x8805 (data low); the colour statistics at 0x8621-0x8628 as
// set. A control write without data stores its value's low byte. Frames
// then carry no header of the packetiser's: the chip frame source gives
// the whole raw frame, its own 16-byte header first, and a flag fault
// sets bit 7 of its first byte.

#include <functional>
#include <mutex>
#include <vector>

#include "platform/usb/device.h"

#pragma GCC visibility push(default)

namespace usb {

// The header at the start of each frame.
struct CameraFrameHeader {
    uint8_t magic[2]; // 0x55 0xAA
    uint16_t width;
    uint16_t height;
    uint8_t flags; // bit 0: the camera flagged the frame as damaged
    uint8_t reserved;
    uint32_t number;
    uint32_t length; // bytes of the frame after the header
};
static_assert(sizeof(CameraFrameHeader) == 16);

class SimulatedCamera : public Device {
public:
    struct Options {
        bool bulkDescriptors = false; // the second descriptor set
        uint16_t width = 352;
        uint16_t height = 288;
        uint32_t framesPerSecond = 30;
        int busyPolls = 2;
        bool bridgeRegisters = false;
    };
    struct Faults {
        uint32_t sequenceGapEvery = 0; // every nth frame skips a sequence number
        uint32_t flagEvery = 0;        // every nth frame is flagged
        uint32_t shortPacketEvery = 0; // every nth data packet carries half its bytes
        uint32_t failPacketEvery = 0;  // every nth data packet fails
    };
    // The raw bytes of frame n (its header is the camera's own).
    using FrameSource = std::function<std::vector<uint8_t>(uint32_t number)>;
    // What a chip frame source sees of the camera as the frame starts.
    struct ChipView {
        const std::vector<uint8_t> &registers;
        const std::vector<uint16_t> &sensor;
    };
    // The whole raw frame n of the bridge's register map, from the
    // registers as they are (called with the camera's lock held).
    using ChipFrameSource = std::function<std::vector<uint8_t>(uint32_t number, const ChipView &chip)>;

    SimulatedCamera();
    explicit SimulatedCamera(Options options);

    static constexpr uint16_t Vendor = 0xF1C7;
    static constexpr uint16_t Product = 0x401A;
    static const std::vector<uint8_t> &Settings();
    static uint16_t PacketSize(uint8_t setting);

    void SetFrameSource(FrameSource source);
    void SetChipFrameSource(ChipFrameSource source);
    void SetFaults(Faults faults);

    std::vector<uint8_t> Descriptor(uint8_t type, uint8_t index) override;
    void OnTransfer(std::shared_ptr<Transfer> transfer) override;
    void InterfaceSelected(uint8_t interface, uint8_t alternate) override;
    size_t IsochronousPacket(uint8_t endpoint, uint32_t frame, std::span<uint8_t> buffer, USBD_STATUS &status) override;
    void PacketLost(uint8_t endpoint, uint32_t frame) override;

    struct Write {
        uint16_t address;
        uint8_t value;
    };
    // The still button: an interrupt IN read gets one byte (1), now or
    // when the next one comes.
    void PressButton();
    // Bulk IN reads of the second set carry the frames' bytes, headers
    // included, as far as a frame source gives them; without one they wait.

    std::vector<Write> Writes() const;
    uint8_t Reg(uint16_t address) const;
    // Sets a register as the chip itself would (no write traced).
    void SetRegister(uint16_t address, uint8_t value);
    uint16_t Sensor(uint8_t reg) const;
    uint16_t EepromWord(uint8_t word) const;
    void SetEepromWord(uint8_t word, uint16_t value);
    uint32_t FramesSent() const;
    // Frames of which at least one data packet found no transfer.
    uint32_t FramesLost() const;
    // What bulk OUT transfers carried, in order.
    std::vector<uint8_t> BulkOut() const;

private:
    uint8_t ReadRegister(uint16_t address);
    void WriteRegister(uint16_t address, uint8_t value);
    void NextFrame(uint32_t busFrame);
    uint8_t ReadBridgeRegister(uint16_t address);
    void WriteBridgeRegister(uint16_t address, uint8_t value);

    Options options_;
    mutable std::mutex mutex_;
    FrameSource source_;
    ChipFrameSource chipSource_;
    Faults faults_;
    std::vector<uint8_t> registers_ = std::vector<uint8_t>(0x10000, 0);
    std::vector<uint16_t> eeprom_ = std::vector<uint16_t>(64, 0);
    std::vector<uint16_t> sensor_ = std::vector<uint16_t>(256, 0);
    int eepromBusy_ = 0;
    int sensorBusy_ = 0;
    std::vector<Write> writes_;
    uint8_t setting_ = 0;
    // The frame being sent: its bytes with the header, how far it went.
    std::vector<uint8_t> frame_;
    size_t sent_ = 0;
    uint8_t sequence_ = 0;
    uint32_t frames_ = 0;
    uint32_t dataPackets_ = 0;
    uint32_t fillers_ = 0;
    uint32_t lostFrames_ = 0;
    // The frame the last data packet belonged to, and the last frame
    // counted as lost (numbers from 1; 0: none).
    uint32_t lastDataFrame_ = 0;
    uint32_t lastLostFrame_ = 0;
    std::vector<uint8_t> bulkOut_;
    uint32_t nextStart_ = 0; // the bus frame the next frame may start at
    std::shared_ptr<Transfer> interruptRead_;
    int presses_ = 0;
};

} // namespace usb

#pragma GCC visibility pop
