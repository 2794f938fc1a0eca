/*
 * Simulates a USB camera behind the device interface of the simulated bus. Control transfers reach
 * a 64 KB register array, in which some addresses start EEPROM or sensor work, under one of two
 * register maps chosen by the options. Once a non-zero setting is selected and the stream register
 * holds its start value, the bus pulls isochronous packets, which are cut from one frame at a
 * time; bulk reads draw on the same frame buffer. One mutex guards the changing state: the private
 * register and frame helpers expect it to be held, and transfers are completed after it is
 * released.
 */
#include "platform/usb/simulated_camera.h"

#include <algorithm>
#include <cstring>

namespace usb {

namespace {

constexpr uint16_t RevisionRegister = 0x8101;
constexpr uint16_t StreamRegister = 0x8112;
constexpr uint8_t StreamOn = 0x30;
constexpr uint16_t EepromAddress = 0x8200, EepromDataLow = 0x8201, EepromDataHigh = 0x8202, EepromCommand = 0x8203,
                   EepromStatus = 0x8204;
constexpr uint16_t SensorDevice = 0x8800, SensorRegister = 0x8801, SensorDataLow = 0x8802, SensorDataHigh = 0x8803,
                   SensorCommand = 0x8804, SensorStatus = 0x8805;
// Eight addresses for four counters of 16 bits each, low byte first.
constexpr uint16_t StatisticsFirst = 0x8621, StatisticsLast = 0x8628;
constexpr uint8_t BusyBit = 0x80;

// The bridge's own map.
constexpr uint16_t BridgeEepromCommand = 0x8200, BridgeEepromWord = 0x8201, BridgeEepromWriteLow = 0x8202,
                   BridgeEepromWriteHigh = 0x8203, BridgeEepromReadLow = 0x8205, BridgeEepromReadHigh = 0x8206,
                   BridgeEepromStatus = 0x8207;
// These addresses overlap the first map with other meanings: 0x8201 is the EEPROM's low data byte
// there and the word number here. Code for one map must not use the other's names.
constexpr uint16_t BridgeSensorHigh = 0x8800, BridgeSensorRegister = 0x8801, BridgeSensorControl = 0x8802,
                   BridgeSensorStatus = 0x8803, BridgeSensorLow = 0x8805;

// Pairs of alternate setting and isochronous packet size in bytes. Settings() lists the same
// settings and has to be kept in step, since a setting missing here gets size 0.
const std::vector<std::pair<uint8_t, uint16_t>> &PacketSizes()
{
    static const std::vector<std::pair<uint8_t, uint16_t>> sizes = {{0, 0},   {2, 960},  {3, 512},  {4, 640},
                                                                    {5, 896}, {10, 768}, {13, 1023}};
    return sizes;
}

void Put(std::vector<uint8_t> &d, std::initializer_list<uint8_t> bytes) { d.insert(d.end(), bytes); }

// Appends a 7-byte endpoint descriptor. The size goes low byte first: 1023 becomes 0xFF, 0x03.
void Endpoint(std::vector<uint8_t> &d, uint8_t address, uint8_t attributes, uint16_t size, uint8_t interval)
{
    Put(d, {7, 5, address, attributes, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), interval});
}

} // namespace

SimulatedCamera::SimulatedCamera() : SimulatedCamera(Options{}) {}

// Writes from the host leave the revision register alone, so this value stays unless SetRegister
// replaces it.
SimulatedCamera::SimulatedCamera(Options options) : options_(options) { registers_[RevisionRegister] = 0x21; }

const std::vector<uint8_t> &SimulatedCamera::Settings()
{
    static const std::vector<uint8_t> list = {0, 2, 3, 4, 5, 10, 13};
    return list;
}

// Gives 0 for an unknown setting, the same as for setting 0.
uint16_t SimulatedCamera::PacketSize(uint8_t setting)
{
    for (const auto &[s, size] : PacketSizes()) {
        if (s == setting)
            return size;
    }
    return 0;
}

// A frame already being sent is finished from its own copy; the new source serves from the next
// frame on.
void SimulatedCamera::SetFrameSource(FrameSource source)
{
    const std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

void SimulatedCamera::SetChipFrameSource(ChipFrameSource source)
{
    const std::lock_guard lock(mutex_);
    chipSource_ = std::move(source);
}

void SimulatedCamera::SetFaults(Faults faults)
{
    const std::lock_guard lock(mutex_);
    faults_ = faults;
}

// Type 1 is the device descriptor and type 2 the configuration with its interfaces and endpoints;
// other types get an empty answer. It takes no lock because it reads nothing that changes after
// construction.
std::vector<uint8_t> SimulatedCamera::Descriptor(uint8_t type, uint8_t)
{
    if (type == 1)
        return {18,
                1,
                0x10,
                0x01,
                0xFF,
                0xFF,
                0xFF,
                8,
                static_cast<uint8_t>(Vendor),
                static_cast<uint8_t>(Vendor >> 8),
                static_cast<uint8_t>(Product),
                static_cast<uint8_t>(Product >> 8),
                0x00,
                0x01,
                0,
                0,
                0,
                1};
    if (type != 2)
        return {};
    // The two zeros after the type are the total length, filled in at the end when the size is
    // known. With the seven alternate settings it is 9 + 7 * (9 + 7 + 7) = 170 bytes, with the
    // bulk set 9 + 9 + 3 * 7 = 39.
    std::vector<uint8_t> d = {9, 2, 0, 0, 1, 1, 0, 0x80, 250};
    if (options_.bulkDescriptors) {
        Put(d, {9, 4, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0});
        Endpoint(d, 0x81, 2, 64, 0);
        Endpoint(d, 0x82, 3, 8, 16);
        Endpoint(d, 0x03, 2, 64, 0);
    } else {
        for (const uint8_t s : Settings()) {
            Put(d, {9, 4, 0, s, 2, 0xFF, 0xFF, 0xFF, 0});
            Endpoint(d, 0x81, 1, PacketSize(s), 1);
            Endpoint(d, 0x82, 3, 8, 16);
        }
    }
    d[2] = static_cast<uint8_t>(d.size());
    d[3] = static_cast<uint8_t>(d.size() >> 8);
    return d;
}

// Reading a status register has a side effect: it counts as one poll of the busy engine. With
// busyPolls at 2 the first poll still reads busy, and the second clears the bit before the value
// is returned.
uint8_t SimulatedCamera::ReadRegister(uint16_t address)
{
    if (options_.bridgeRegisters)
        return ReadBridgeRegister(address);
    if (address == EepromStatus && eepromBusy_ > 0 && --eepromBusy_ == 0)
        registers_[EepromStatus] &= ~BusyBit;
    if (address == SensorStatus && sensorBusy_ > 0 && --sensorBusy_ == 0)
        registers_[SensorStatus] &= ~BusyBit;
    if (address >= StatisticsFirst && address <= StatisticsLast) {
        // Two addresses share a counter, the even offset giving its low byte. With 300 data
        // packets (0x012C), 0x8623 reads 0x2C and 0x8624 reads 0x01. The upper 16 bits of a
        // counter are not visible, so the host sees it wrap at 65536.
        const uint32_t counters[] = {frames_, dataPackets_, fillers_, lostFrames_};
        const unsigned at = address - StatisticsFirst;
        return static_cast<uint8_t>(counters[at / 2] >> (8 * (at % 2)));
    }
    return registers_[address];
}

void SimulatedCamera::WriteRegister(uint16_t address, uint8_t value)
{
    // Traced before any check, so the trace also holds writes that are ignored below.
    writes_.push_back({address, value});
    if (options_.bridgeRegisters) {
        WriteBridgeRegister(address, value);
        return;
    }
    if (address == RevisionRegister || (address >= StatisticsFirst && address <= StatisticsLast))
        return;
    registers_[address] = value;
    // The command uses the registers as they stand, so address and data must come first.
    // Consecutive writes from 0x8200 do that: the bytes 5, 0x34, 0x12, 2 store 0x1234 in word 5.
    // The mask keeps the word within the 64 there are.
    if (address == EepromCommand) {
        const uint8_t word = registers_[EepromAddress] & 63;
        if (value == 1) {
            registers_[EepromDataLow] = static_cast<uint8_t>(eeprom_[word]);
            registers_[EepromDataHigh] = static_cast<uint8_t>(eeprom_[word] >> 8);
        } else if (value == 2) {
            eeprom_[word] = static_cast<uint16_t>(registers_[EepromDataLow] | registers_[EepromDataHigh] << 8);
        }
        // The data are already in place; the busy bit just makes the host poll for them.
        registers_[EepromStatus] |= BusyBit;
        eepromBusy_ = options_.busyPolls;
    } else if (address == SensorCommand) {
        const uint8_t r = registers_[SensorRegister];
        if (value == 1) {
            registers_[SensorDataLow] = static_cast<uint8_t>(sensor_[r]);
            registers_[SensorDataHigh] = static_cast<uint8_t>(sensor_[r] >> 8);
        } else if (value == 2) {
            sensor_[r] = static_cast<uint16_t>(registers_[SensorDataLow] | registers_[SensorDataHigh] << 8);
        }
        registers_[SensorStatus] |= BusyBit;
        sensorBusy_ = options_.busyPolls;
    }
}

// Finishing an EEPROM command turns status 1 (write) into 0 and 3 (read) into 2. The statistics
// here are plain stored registers, not the counters.
uint8_t SimulatedCamera::ReadBridgeRegister(uint16_t address)
{
    if (address == BridgeEepromStatus && eepromBusy_ > 0 && --eepromBusy_ == 0)
        registers_[BridgeEepromStatus] = registers_[BridgeEepromStatus] == 1 ? 0 : 2;
    if (address == BridgeSensorStatus && sensorBusy_ > 0 && --sensorBusy_ == 0)
        registers_[BridgeSensorStatus] &= ~1;
    return registers_[address];
}

void SimulatedCamera::WriteBridgeRegister(uint16_t address, uint8_t value)
{
    if (address == RevisionRegister || (address >= StatisticsFirst && address <= StatisticsLast))
        return;
    registers_[address] = value;
    // Read after the store above, so it is up to date even if this write changed the sensor
    // register number.
    const uint8_t sensorReg = registers_[BridgeSensorRegister];
    // The command has the lowest address of its group, so the word and the data to write must be
    // set by earlier writes.
    if (address == BridgeEepromCommand && (value == 1 || value == 2)) {
        const uint8_t word = registers_[BridgeEepromWord] & 63;
        if (value == 1) {
            registers_[BridgeEepromReadLow] = static_cast<uint8_t>(eeprom_[word]);
            registers_[BridgeEepromReadHigh] = static_cast<uint8_t>(eeprom_[word] >> 8);
        } else {
            eeprom_[word] = static_cast<uint16_t>(registers_[BridgeEepromWriteLow] | registers_[BridgeEepromWriteHigh]
                                                                                         << 8);
        }
        // Busy (3 for a read, 1 for a write) until the polls have passed:
        // then a read is ready (2), a write idle (0).
        registers_[BridgeEepromStatus] = value == 1 ? 3 : 1;
        eepromBusy_ = options_.busyPolls;
    } else if (address == BridgeSensorHigh) {
        // Writing the high byte starts the sensor write, so the low byte has to be there already:
        // 0x34 to 0x8805, then 0x12 to 0x8800 stores 0x1234.
        sensor_[sensorReg] = static_cast<uint16_t>(value << 8 | registers_[BridgeSensorLow]);
        registers_[BridgeSensorStatus] |= 1;
        sensorBusy_ = options_.busyPolls;
    } else if (address == BridgeSensorControl && (value & 1)) {
        // Stored directly in the array: going through the write path would start a sensor write
        // and add to the trace.
        registers_[BridgeSensorHigh] = static_cast<uint8_t>(sensor_[sensorReg] >> 8);
        registers_[BridgeSensorLow] = static_cast<uint8_t>(sensor_[sensorReg]);
        registers_[BridgeSensorStatus] |= 1;
        sensorBusy_ = options_.busyPolls;
    }
}

// Sorts transfers by kind and direction; whatever no branch takes is stalled.
void SimulatedCamera::OnTransfer(std::shared_ptr<Transfer> transfer)
{
    const SetupPacket &setup = transfer->Setup();
    if (transfer->kind() == Transfer::Kind::Interrupt && transfer->In()) {
        std::unique_lock lock(mutex_);
        // Without a press in stock the read is parked for PressButton to finish.
        if (presses_ == 0) {
            interruptRead_ = std::move(transfer);
            return;
        }
        --presses_;
        // Released before completing, here and below: a completion that led back into the camera
        // would block on this mutex, which is not recursive.
        lock.unlock();
        transfer->data()[0] = 1;
        transfer->Complete(USBD_STATUS_SUCCESS, 1);
        return;
    }
    if (transfer->kind() == Transfer::Kind::Bulk && transfer->In()) {
        std::unique_lock lock(mutex_);
        if (!source_) {
            // Held until the removal ends it, or a cancel.
            return;
        }
        // Clearing the start time lifts the frame rate limit, so bulk reads get frames as fast as
        // they ask. A transfer does not run across two frames: of a 100-byte frame, 64-byte reads
        // get 64 and then 36 bytes.
        if (sent_ >= frame_.size()) {
            nextStart_ = 0;
            NextFrame(0);
        }
        const size_t n = std::min(transfer->data().size(), frame_.size() - sent_);
        std::memcpy(transfer->data().data(), frame_.data() + sent_, n);
        sent_ += n;
        lock.unlock();
        transfer->Complete(USBD_STATUS_SUCCESS, n);
        return;
    }
    if (transfer->kind() == Transfer::Kind::Bulk && !transfer->In() && options_.bulkDescriptors) {
        {
            const std::lock_guard lock(mutex_);
            bulkOut_.insert(bulkOut_.end(), transfer->data().begin(), transfer->data().end());
        }
        transfer->Complete(USBD_STATUS_SUCCESS, transfer->data().size());
        return;
    }
    if (transfer->kind() != Transfer::Kind::Control || setup.bRequest != 0) {
        transfer->Complete(USBD_STATUS_STALL_PID, 0);
        return;
    }
    const std::span<uint8_t> data = transfer->data();
    {
        // Held for the whole transfer, so both bytes of a counter read in one go belong together.
        const std::lock_guard lock(mutex_);
        if (data.empty() && !transfer->In() && options_.bridgeRegisters)
            WriteRegister(setup.wIndex, static_cast<uint8_t>(setup.wValue));
        for (size_t i = 0; i < data.size(); ++i) {
            // The cast wraps 0xFFFF to 0, which keeps the index inside the 0x10000 registers.
            const auto address = static_cast<uint16_t>(setup.wIndex + i);
            if (transfer->In())
                data[i] = ReadRegister(address);
            else
                WriteRegister(address, data[i]);
        }
    }
    transfer->Complete(USBD_STATUS_SUCCESS, data.size());
}

// Drops the rest of the current frame, so streaming resumes with a frame's start. The rate limit
// carries over.
void SimulatedCamera::InterfaceSelected(uint8_t, uint8_t alternate)
{
    const std::lock_guard lock(mutex_);
    setting_ = alternate;
    frame_.clear();
    sent_ = 0;
}

// Loads the next frame into frame_, or leaves it empty when it is too early or no source is set;
// the packetiser then sends fillers.
void SimulatedCamera::NextFrame(uint32_t busFrame)
{
    frame_.clear();
    sent_ = 0;
    if (busFrame < nextStart_)
        return;
    if (options_.bridgeRegisters) {
        if (!chipSource_)
            return;
        // The source runs under the mutex and must not call the camera's public methods. It gets
        // numbers from 0, while the flag fault tests the count after the increment: flagEvery 3
        // first hits number 2.
        frame_ = chipSource_(frames_, ChipView{registers_, sensor_});
        ++frames_;
        if (faults_.flagEvery != 0 && frames_ % faults_.flagEvery == 0 && !frame_.empty())
            frame_[0] |= 0x80;
        nextStart_ = busFrame + std::max<uint32_t>(1, 1000 / std::max<uint32_t>(1, options_.framesPerSecond));
        sequence_ = 0;
        return;
    }
    if (!source_)
        return;
    const std::vector<uint8_t> raw = source_(frames_);
    CameraFrameHeader header{
        {0x55, 0xAA}, options_.width, options_.height, 0, 0, frames_, static_cast<uint32_t>(raw.size())};
    ++frames_;
    if (faults_.flagEvery != 0 && frames_ % faults_.flagEvery == 0)
        header.flags |= 1;
    frame_.resize(sizeof header);
    std::memcpy(frame_.data(), &header, sizeof header);
    frame_.insert(frame_.end(), raw.begin(), raw.end());
    // The rate becomes a distance in 1-ms bus frames: 1000 / 30 = 33, so after a start at 100 the
    // next may come at 133. The inner limit avoids a division by zero, the outer one keeps the
    // distance at 1 or more for rates above 1000.
    nextStart_ = busFrame + std::max<uint32_t>(1, 1000 / std::max<uint32_t>(1, options_.framesPerSecond));
    sequence_ = 0;
}

size_t SimulatedCamera::IsochronousPacket(uint8_t, uint32_t busFrame, std::span<uint8_t> buffer, USBD_STATUS &status)
{
    const std::lock_guard lock(mutex_);
    status = USBD_STATUS_SUCCESS;
    if (setting_ == 0 || registers_[StreamRegister] != StreamOn || buffer.empty())
        return 0;
    if (sent_ >= frame_.size())
        NextFrame(busFrame);
    if (frame_.empty()) {
        buffer[0] = 0xFF;
        ++fillers_;
        // A lost filler costs no frame, so PacketLost must find no frame number here.
        lastDataFrame_ = 0;
        return 1;
    }
    ++dataPackets_;
    lastDataFrame_ = frames_;
    // Returns before the position and the sequence number move on, so the next packet offers the
    // same bytes again.
    if (faults_.failPacketEvery != 0 && dataPackets_ % faults_.failPacketEvery == 0) {
        status = USBD_STATUS_DEV_NOT_RESPONDING;
        return 0;
    }
    const bool first = sent_ == 0;
    if (!first) {
        // Counts 1 to 254 and then 1 again, as 0 and 255 mark first and filler packets. The gap
        // fault turns a 2 into a 3, so a frame goes 0, 1, 3, 4.
        sequence_ = sequence_ >= 254 ? 1 : sequence_ + 1;
        if (faults_.sequenceGapEvery != 0 && frames_ % faults_.sequenceGapEvery == 0 && sequence_ == 2)
            sequence_ = 3;
    }
    buffer[0] = first ? 0 : sequence_;
    size_t n = std::min(buffer.size() - 1, frame_.size() - sent_);
    std::memcpy(buffer.data() + 1, frame_.data() + sent_, n);
    sent_ += n;
    // The position has already moved by the full amount, so the half cut off is lost to the host.
    // In a 960-byte packet 959 frame bytes shrink to 479, and 480 are returned.
    if (faults_.shortPacketEvery != 0 && dataPackets_ % faults_.shortPacketEvery == 0)
        n /= 2;
    return n + 1;
}

// Concerns the packet last built, so it has to follow its IsochronousPacket call. A frame that
// loses several packets in a row is counted once.
void SimulatedCamera::PacketLost(uint8_t, uint32_t)
{
    const std::lock_guard lock(mutex_);
    if (lastDataFrame_ != 0 && lastDataFrame_ != lastLostFrame_) {
        lastLostFrame_ = lastDataFrame_;
        ++lostFrames_;
    }
}

// Finishes the parked read, or else saves the press for the next one. The swap under the lock
// makes sure that a read is completed by one press alone.
void SimulatedCamera::PressButton()
{
    std::shared_ptr<Transfer> read;
    {
        const std::lock_guard lock(mutex_);
        read.swap(interruptRead_);
        if (!read)
            ++presses_;
    }
    if (read) {
        read->data()[0] = 1;
        read->Complete(USBD_STATUS_SUCCESS, 1);
    }
}

std::vector<SimulatedCamera::Write> SimulatedCamera::Writes() const
{
    const std::lock_guard lock(mutex_);
    return writes_;
}

// Reads the array without counting a status poll. In the first map the statistics are not kept
// there, so they do not show up here.
uint8_t SimulatedCamera::Reg(uint16_t address) const
{
    const std::lock_guard lock(mutex_);
    return registers_[address];
}

// Starts no EEPROM or sensor command and can also set the addresses that are read-only for the
// host.
void SimulatedCamera::SetRegister(uint16_t address, uint8_t value)
{
    const std::lock_guard lock(mutex_);
    registers_[address] = value;
}

uint16_t SimulatedCamera::Sensor(uint8_t reg) const
{
    const std::lock_guard lock(mutex_);
    return sensor_[reg];
}

uint16_t SimulatedCamera::EepromWord(uint8_t word) const
{
    const std::lock_guard lock(mutex_);
    return eeprom_[word & 63];
}

void SimulatedCamera::SetEepromWord(uint8_t word, uint16_t value)
{
    const std::lock_guard lock(mutex_);
    eeprom_[word & 63] = value;
}

// Counts frames when they are loaded, so one still on its way is included.
uint32_t SimulatedCamera::FramesSent() const
{
    const std::lock_guard lock(mutex_);
    return frames_;
}

uint32_t SimulatedCamera::FramesLost() const
{
    const std::lock_guard lock(mutex_);
    return lostFrames_;
}

std::vector<uint8_t> SimulatedCamera::BulkOut() const
{
    const std::lock_guard lock(mutex_);
    return bulkOut_;
}

} // namespace usb
